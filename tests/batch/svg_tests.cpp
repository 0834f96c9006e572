// biplot.svg: well-formed XML with a viewBox and a label for every site, species and
// variable; rendered by headless Chromium it is a picture, not a blank page, and every
// label lies inside it. The Chromium tests are skipped where Chromium is not installed.
#include <gtest/gtest.h>
#include <unistd.h>
#if CANORDO_HAVE_PNG
#include <png.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "batch/svg.h"
#include "support/test_support.h"

namespace {

// A small check of XML well-formedness: one root element, tags nested and closed,
// attributes quoted, only the predefined and numeric entities, valid UTF-8.
bool well_formed(const std::string& s, std::string& why) {
  std::vector<std::string> open;
  std::size_t k = 0;
  bool root_seen = false;
  auto fail = [&](const std::string& what) {
    why = what + " at offset " + std::to_string(k);
    return false;
  };
  auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_' || c == '.'; };
  auto entity = [&](std::size_t at) {
    std::size_t end = s.find(';', at);
    if (end == std::string::npos) return false;
    std::string e = s.substr(at + 1, end - at - 1);
    if (e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos") return true;
    return e.size() > 1 && e[0] == '#' && e.find_first_not_of("0123456789", 1) == std::string::npos;
  };
  for (std::size_t i = 0; i < s.size();) {  // UTF-8
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (c < 0x20 && c != '\n' && c != '\t' && c != '\r')) return k = i, fail("bad byte");
    for (int e = 1; e <= extra; ++e)
      if (i + e >= s.size() || (static_cast<unsigned char>(s[i + e]) & 0xC0) != 0x80) return k = i, fail("bad UTF-8");
    i += static_cast<std::size_t>(extra) + 1;
  }
  if (s.compare(0, 5, "<?xml") == 0) {
    k = s.find("?>");
    if (k == std::string::npos) return fail("unclosed declaration");
    k += 2;
  }
  while (k < s.size()) {
    if (s[k] != '<') {
      if (s[k] == '&' && !entity(k)) return fail("bad entity");
      if (s[k] == '>') return fail("stray >");
      if (open.empty() && !std::isspace(static_cast<unsigned char>(s[k]))) return fail("text outside the root");
      ++k;
      continue;
    }
    if (s[k + 1] == '/') {
      std::size_t b = k + 2, e = b;
      while (e < s.size() && name_char(s[e])) ++e;
      if (open.empty() || s.substr(b, e - b) != open.back() || s[e] != '>') return fail("bad closing tag");
      open.pop_back();
      k = e + 1;
      continue;
    }
    std::size_t b = k + 1, e = b;
    while (e < s.size() && name_char(s[e])) ++e;
    if (e == b) return fail("bad tag name");
    std::string tag = s.substr(b, e - b);
    if (open.empty() && root_seen) return fail("second root");
    root_seen = true;
    k = e;
    for (;;) {
      while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
      if (k >= s.size()) return fail("unclosed tag");
      if (s[k] == '>') {
        open.push_back(tag);
        ++k;
        break;
      }
      if (s[k] == '/' && s[k + 1] == '>') {
        k += 2;
        break;
      }
      std::size_t a = k;
      while (k < s.size() && name_char(s[k])) ++k;
      if (k == a || s[k] != '=' || (s[k + 1] != '"' && s[k + 1] != '\'')) return fail("bad attribute");
      char q = s[k + 1];
      std::size_t end = s.find(q, k + 2);
      if (end == std::string::npos) return fail("unclosed attribute");
      for (std::size_t v = k + 2; v < end; ++v)
        if (s[v] == '<' || (s[v] == '&' && !entity(v))) return k = v, fail("bad attribute value");
      k = end + 1;
    }
  }
  if (!open.empty()) return fail("unclosed <" + open.back() + ">");
  if (!root_seen) return fail("no root");
  return true;
}

TEST(svg_helpers, xml_text_and_the_checker) {
  EXPECT_EQ(xml_text("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  EXPECT_EQ(xml_text("caf\xC3\xA9"), "caf\xC3\xA9");             // UTF-8 kept
  EXPECT_EQ(xml_text("caf\xE9 \x01"), "caf? ?");                 // Latin-1 and control bytes
  EXPECT_EQ(xml_text("\xE2\x82"), "??");                         // a cut sequence
  std::string why;
  EXPECT_TRUE(well_formed("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n", why)) << why;
  for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a>&nbsp;</a>", "<a/><b/>", "<a>", "<a>x<y</a>",
                          "<a>\xE9</a>"})
    EXPECT_FALSE(well_formed(bad, why)) << bad;
  // A wider text is estimated wider.
  EXPECT_GT(text_width_estimate("WWWW"), text_width_estimate("iiii"));
  EXPECT_GT(text_width_estimate("ab"), text_width_estimate("a"));
}

// Labels that try to run off the picture: long, wide, and with XML's special characters.
const std::string y_long =
    "\"\",\"Species <one> & co\",\"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\",\"sp3\",\"sp4\",\"sp5\"\n"
    "\"MMMMMMMMMMMMMMMMMMMMMMMMM far right\",9,0,1,0,0\n"
    "\"s2\",8,1,2,0,1\n\"s3\",1,9,0,2,0\n\"s4\",0,8,1,1,0\n\"s5 \xC3\xA9t\xC3\xA9\",1,0,9,0,2\n"
    "\"s6\",0,1,1,9,1\n\"s7\",2,0,0,1,9\n\"s8, the last one with a long name\",1,1,1,1,1\n";
const std::string x_long =
    "site,\"moisture of the soil in spring\",depth\n\"MMMMMMMMMMMMMMMMMMMMMMMMM far right\",1,2\n"
    "s2,2,3\ns3,3,1\ns4,4,5\n\"s5 \xC3\xA9t\xC3\xA9\",2,2\ns6,6,1\ns7,1,7\n\"s8, the last one with a long name\",3,3\n";

struct picture {
  std::string svg, dir;
};

picture make_picture(const std::string& tag, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--y", "y.csv", "--x", "x.csv", "--out", "out", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  const batch_result r = run_batch(tag, args, {{"y.csv", y_long}, {"x.csv", x_long}});
  EXPECT_EQ(r.status, 0) << r.err;
  return {read_file(r.dir + "/out/biplot.svg"), r.dir};
}

const std::vector<std::vector<std::string>> picture_cases = {
    {"--method", "rda", "--scaling", "1"},
    {"--method", "rda", "--scaling", "2", "--axes", "2,1"},
    {"--method", "cca", "--scaling", "1"},
    {"--method", "cca", "--scaling", "2", "--axes", "1,3"},
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& a : v) s += a + " ";
  return s;
}

TEST(biplot_svg, well_formed_with_a_viewbox_and_every_label) {
  for (const auto& options : picture_cases) {
    const picture p = make_picture("svg", options);
    std::string why;
    EXPECT_TRUE(well_formed(p.svg, why)) << joined(options) << why;
    EXPECT_NE(p.svg.find("viewBox=\"0 0 800.00 760.00\""), std::string::npos);
    for (const char* label : {"Species &lt;one&gt; &amp; co", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "sp5",
                              "MMMMMMMMMMMMMMMMMMMMMMMMM far right", "s5 \xC3\xA9t\xC3\xA9",
                              "moisture of the soil in spring", ">depth<"})
      EXPECT_NE(p.svg.find(label), std::string::npos) << joined(options) << label;
    const bool rda = options[1] == "rda";
    EXPECT_NE(p.svg.find(rda ? ">RDA, scaling " : ">CCA, scaling "), std::string::npos);
    EXPECT_EQ(p.svg.find("marker-end=\"url(#species-head)\"") != std::string::npos, rda) << joined(options);
  }
  // Axis 3 of the CCA is the first residual axis.
  EXPECT_NE(make_picture("svg3", picture_cases[3]).svg.find(">CA1 (eigenvalue "), std::string::npos);
}

// Chromium, headless, with a fresh profile; --no-sandbox only as root, where it needs it.
std::string chromium_command(const std::string& profile) {
  std::string cmd = "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                    "--disable-component-update --disable-sync --hide-scrollbars --user-data-dir='" + profile + "'";
  if (::geteuid() == 0) cmd += " --no-sandbox";
  return cmd;
}

bool have_chromium() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

// Counts of the PNG's pixels: all, not white, reddish (species), bluish (variables).
struct pixel_counts {
  long all = 0, ink = 0, red = 0, blue = 0;
};

#if CANORDO_HAVE_PNG
bool read_png(const std::string& path, pixel_counts& c) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  for (std::size_t k = 0; k + 2 < pixels.size(); k += 3) {
    int r = pixels[k], g = pixels[k + 1], b = pixels[k + 2];
    ++c.all;
    if (r + g + b < 3 * 235) ++c.ink;
    if (r > 140 && g < 90 && b < 90) ++c.red;
    if (b > 130 && r < 80 && g < 130) ++c.blue;
  }
  return true;
}
constexpr bool have_png = true;
#else
bool read_png(const std::string&, pixel_counts&) { return false; }
constexpr bool have_png = false;
#endif

TEST(biplot_svg, chromium_renders_a_picture_not_a_blank_page) {
  if (!have_chromium()) GTEST_SKIP() << "chromium is not installed";
  if (!have_png) GTEST_SKIP() << "built without libpng, which reads the rendered picture";
  int k = 0;
  for (const auto& options : picture_cases) {
    const picture p = make_picture("png" + std::to_string(k++), options);
    const std::string svg_file = p.dir + "/out/biplot.svg";
    // The picture as a PNG: not blank, with the species' red and the variables' blue.
    const std::string png = p.dir + "/biplot.png";
    std::system((chromium_command(p.dir + "/profile1") + " --window-size=800,760 --screenshot='" + png +
                 "' 'file://" + svg_file + "' > /dev/null 2>&1").c_str());
    pixel_counts c;
    ASSERT_TRUE(read_png(png, c)) << joined(options) << "no PNG";
    EXPECT_EQ(c.all, 800L * 760) << joined(options);
    EXPECT_GT(c.ink, c.all / 100) << joined(options);
    EXPECT_GT(c.red, 50) << joined(options);
    EXPECT_GT(c.blue, 50) << joined(options);
  }
}

TEST(biplot_svg, chromium_measures_every_label_inside) {
  if (!have_chromium()) GTEST_SKIP() << "chromium is not installed";
  int k = 0;
  for (const auto& options : picture_cases) {
    const picture p = make_picture("chromium" + std::to_string(k++), options);

    // Every text element, measured by the browser, lies within the viewBox.
    const std::string page = p.dir + "/page.html";
    write_file(page, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">" +
                         p.svg.substr(p.svg.find("<svg")) +
                         "<pre id=\"result\"></pre><script>\n"
                         "const svg = document.querySelector('svg'), box = svg.getBoundingClientRect();\n"
                         "const vb = svg.viewBox.baseVal, sx = vb.width / box.width, sy = vb.height / box.height;\n"
                         "const outside = []; let count = 0;\n"
                         "for (const t of svg.querySelectorAll('text')) {\n"
                         "  ++count; const r = t.getBoundingClientRect();\n"
                         "  const x0 = (r.left - box.left) * sx, x1 = (r.right - box.left) * sx;\n"
                         "  const y0 = (r.top - box.top) * sy, y1 = (r.bottom - box.top) * sy;\n"
                         "  if (!(x0 >= 0 && y0 >= 0 && x1 <= vb.width && y1 <= vb.height && r.width > 0))\n"
                         "    outside.push(t.textContent + ' [' + [x0, y0, x1, y1].map(v => v.toFixed(1)) + ']');\n"
                         "}\n"
                         "document.getElementById('result').textContent =\n"
                         "  'measured ' + count + ' outside ' + outside.length + ': ' + outside.join('; ');\n"
                         "</script></body></html>\n");
    const std::string dom = p.dir + "/dom.html";
    std::system((chromium_command(p.dir + "/profile2") + " --dump-dom 'file://" + page + "' > '" + dom +
                 "' 2> /dev/null").c_str());
    const std::string text = read_file(dom);
    const std::string::size_type at = text.find("<pre id=\"result\">measured ");
    ASSERT_NE(at, std::string::npos) << joined(options) << text.substr(0, 300);
    const std::string result = text.substr(at + 17, text.find("</pre>", at) - at - 17);
    EXPECT_NE(result.find(" outside 0:"), std::string::npos) << joined(options) << result;
    // Sites, species, variables, ticks, title, axis titles: more than the 8 + 5 + 2 labels.
    EXPECT_GT(std::atoi(result.c_str() + 9), 20) << result;
  }
}

}  // namespace
