// The figures: biplot.svg, eigenvalues.svg and tests.svg are well-formed XML that a user
// can edit (labels as text, each group a <g> with its id), written when they should be,
// with the points and labels the options ask for. Rendered by headless Chromium they are
// pictures, not blank pages; every text lies inside, no two texts overlap by more than
// 5 % of the smaller, and the biplot's drawing fills at least 70 % of the canvas's width
// and height. The Chromium tests are skipped where Chromium is not installed.
#include <gtest/gtest.h>
#include <unistd.h>
#if CANORDO_HAVE_PNG
#include <png.h>
#endif

#include <cctype>
#include <cmath>
#include <regex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "batch/figure.h"
#include "batch/figure_layout.h"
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

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& a : v) s += a + " ";
  return s;
}

TEST(svg_helpers, xml_text_widths_percentages_and_the_checker) {
  EXPECT_EQ(xml_text("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  EXPECT_EQ(xml_text("caf\xC3\xA9"), "caf\xC3\xA9");             // UTF-8 kept
  EXPECT_EQ(xml_text("caf\xE9 \x01"), "caf? ?");                 // Latin-1 and control bytes
  EXPECT_EQ(xml_text("\xE2\x82"), "??");                         // a cut sequence
  std::string why;
  EXPECT_TRUE(well_formed("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n", why)) << why;
  for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a>&nbsp;</a>", "<a/><b/>", "<a>", "<a>x<y</a>",
                          "<a>\xE9</a>"})
    EXPECT_FALSE(well_formed(bad, why)) << bad;
  // The width table: the sum of the letters' advances (the browser's, with kerning, is
  // at most that), bold wider, an accented letter as wide as a capital.
  EXPECT_DOUBLE_EQ(text_width("Agrostol"), 4.145);
  EXPECT_GT(text_width("Agrostol", true), text_width("Agrostol"));
  EXPECT_DOUBLE_EQ(text_width("\xC3\xA9"), 0.78);
  // Percentages divide first: eigenvalues near the largest doubles still give a number.
  EXPECT_EQ(percent_text(1e306, 4e306, 3), "25%");
  EXPECT_EQ(percent_text(1.7e308, 1.7e308, 3), "100%");
  // Ticks: round steps, their multiples, and their values written short at any scale.
  EXPECT_EQ(nice_step(9, 5), 2);
  EXPECT_EQ(nice_step(0, 5), 1);
  EXPECT_EQ(ticks_between(-1, 1.2, 0.5), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
  EXPECT_TRUE(ticks_between(0, 1, 0).empty());
  EXPECT_EQ(ticks_between(0, 1e300, 1e-300).size(), 100u);  // never endless
  EXPECT_EQ(tick_text(-0.5, 0.5), "-0.5");
  EXPECT_EQ(tick_text(1e-17, 0.5), "0");
  EXPECT_EQ(tick_text(20, 10), "20");
  EXPECT_EQ(tick_text(5e152, 1e152), "5e+152");
  EXPECT_EQ(tick_text(1.5e-6, 5e-7), "1.5e-06");
}

// The text of the <g id="..."> element of an SVG (up to its closing tag; groups do not
// nest), or "" when there is none.
std::string group_text(const std::string& svg, const std::string& id) {
  const std::string::size_type at = svg.find("<g id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  return svg.substr(at, svg.find("</g>", at) - at);
}
// Elements in a group: -1 when it is absent.
int group_count(const std::string& svg, const std::string& id) {
  const std::string g = group_text(svg, id);
  if (g.empty()) return -1;
  int count = 0;
  for (std::size_t k = 1; k < g.size(); ++k) count += g[k] == '<' && g[k + 1] != '/';
  return count;
}
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The picture's width and every font size in it: printed 8 cm (226.8 pt) wide, no text
// is smaller than 6 pt.
void expect_font_rule(const std::string& svg, const std::string& what) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\""))) << what;
  const double width = std::stod(m[1]);
  const std::regex size("font-size=\"([0-9.]+)\"");
  int sizes = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), size); it != std::sregex_iterator(); ++it, ++sizes)
    EXPECT_GE(std::stod((*it)[1]) * 226.8 / width, 6.0) << what << " width " << width;
  EXPECT_GT(sizes, 0) << what;
}

std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/figures/" + name; }

// A table of 2,000 sites and 25 species along two gradients, and the gradients.
std::map<std::string, std::string> large_table() {
  std::string y = "site", x = "site,g1,g2\n";
  for (int k = 0; k < 25; ++k) y += ",sp" + std::to_string(k);
  y += '\n';
  for (int i = 0; i < 2000; ++i) {
    const double g1 = (i * 37 % 1000) / 1000.0, g2 = ((i * 91 + 13) % 997) / 997.0;
    y += "s" + std::to_string(i + 1);
    for (int k = 0; k < 25; ++k) {
      const double o1 = k * 0.04 + 0.02, o2 = (k * 7 % 25) / 25.0;
      const int v = static_cast<int>(10 * std::exp(-((g1 - o1) * (g1 - o1) + (g2 - o2) * (g2 - o2)) / 0.05) + 0.5) +
                    (i * k % 3 == 0 ? 1 : 0);
      y += "," + std::to_string(v);
    }
    y += '\n';
    char line[64];
    std::snprintf(line, sizeof line, "s%d,%.4f,%.4f\n", i + 1, g1, g2);
    x += line;
  }
  return {{"y.csv", y}, {"x.csv", x}};
}

// The figures of a run of canordo-batch with the given options, by file name.
std::map<std::string, std::string> figures_of(const std::string& tag, const std::vector<std::string>& options,
                                              const std::map<std::string, std::string>& files = {}) {
  std::vector<std::string> args = {"--out", "out", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  const batch_result r = run_batch(tag, args, files);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> out;
  for (const std::string& f : folder_entries(r.dir + "/out"))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".svg") == 0) out[f] = read_file(r.dir + "/out/" + f);
  return out;
}

const std::vector<std::string> dune = {"--y", fixture("dune.csv"), "--x", fixture("dune_env.csv")};
const std::vector<std::string> mite = {"--y", fixture("mite.csv"), "--x", fixture("mite_env.csv")};
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the options put in the biplot: the markers and labels of each group (-1: no such
// group), and how the species are drawn.
TEST(biplot_svg, the_groups_the_options_ask_for) {
  struct choice {
    std::vector<std::string> options;
    int sites, species, variables, labels;  // markers; labels over all groups
    bool species_arrows;
    const char* legend;  // words of the legend
  };
  // dune with its 13 dummy-coded variables, one of which (ManagementNM) is collinear.
  const std::vector<choice> cases = {
      {with(dune, {}), 20, 30, 12, 62, false, "sites (wa scores)"},
      {with(dune, {"--scaling", "2"}), 20, 30, 12, 62, true, "variables \xC3\x97 "},
      {with(dune, {"--method", "cca"}), 20, 30, 12, 62, false, "species"},
      {with(dune, {"--sites", "lc"}), 20, 30, 12, 62, false, "sites (lc scores)"},
      {with(dune, {"--sites", "none"}), -1, 30, 12, 42, false, "species"},
      {with(dune, {"--species", "none", "--scaling", "2"}), 20, -1, 12, 32, false, "sites"},
      {with(dune, {"--labels", "none"}), 20, 30, 12, 0, false, "species \xC3\x97 "},
      {{"--y", fixture("dune.csv")}, 20, 30, -1, 50, false, "sites"},  // PCA: no variables
      {{"--y", fixture("dune.csv"), "--scaling", "2"}, 20, 30, -1, 50, true, "sites"},
  };
  std::string wa;
  int k = 0;
  for (const choice& c : cases) {
    const std::string what = joined(c.options);
    const auto figures = figures_of("groups" + std::to_string(k++), c.options);
    ASSERT_EQ(figures.count("biplot.svg"), 1u) << what;
    const std::string& svg = figures.at("biplot.svg");
    std::string why;
    EXPECT_TRUE(well_formed(svg, why)) << what << why;
    EXPECT_EQ(group_count(svg, "sites"), c.sites) << what;
    EXPECT_EQ(group_count(svg, "species"), c.species) << what;
    EXPECT_EQ(group_count(svg, "variables"), c.variables) << what;
    int labels = 0;
    for (const char* g : {"sites-labels", "species-labels", "variables-labels"})
      labels += count_of(group_text(svg, g), "<text");
    EXPECT_EQ(labels, c.labels) << what;
    if (c.species > 0) {
      EXPECT_EQ(count_of(group_text(svg, "species"), "marker-end") == c.species, c.species_arrows) << what;
    }
    EXPECT_NE(group_text(svg, "legend").find(c.legend), std::string::npos) << what << group_text(svg, "legend");
    expect_font_rule(svg, what);
    if (k == 1) wa = group_text(svg, "sites");
    if (k == 4) {
      EXPECT_NE(group_text(svg, "sites"), wa) << "lc scores are not the wa scores";
    }
  }
}

// --sites none --species none: the variables' arrows alone when the axes have them;
// with nothing left to draw (no X, or residual axes) no biplot.svg, a warning saying
// why, and the other files as usual.
TEST(biplot_svg, without_sites_and_species_the_arrows_alone_or_no_file) {
  const std::vector<std::string> bare = {"--sites", "none", "--species", "none", "--out", "out"};
  struct choice {
    std::vector<std::string> options;
    int variables;  // arrows drawn; -1: no biplot.svg
  };
  const std::vector<choice> cases = {
      {with(dune, bare), 12},
      {with({"--y", fixture("dune.csv")}, bare), -1},
      {with(dune, with(bare, {"--analysis", "residuals"})), -1},
  };
  int k = 0;
  for (const choice& c : cases) {
    const std::string what = joined(c.options);
    const batch_result r = run_batch("bare" + std::to_string(k++), c.options, {});
    ASSERT_EQ(r.status, 0) << what << r.err;
    const std::vector<std::string> files = folder_entries(r.dir + "/out");
    const bool written = std::find(files.begin(), files.end(), "biplot.svg") != files.end();
    EXPECT_EQ(written, c.variables >= 0) << what;
    EXPECT_NE(std::find(files.begin(), files.end(), "eigenvalues.svg"), files.end()) << what;
    const std::string warning =
        "canordo-batch: biplot.svg is not written: with --sites none and --species none it has nothing to show on "
        "these axes (no explanatory variable or centroid)\n";
    EXPECT_EQ(r.err.find(warning) != std::string::npos, !written) << what << r.err;
    EXPECT_EQ(r.out.find("biplot.svg") != std::string::npos, written) << what << r.out;
    if (!written) continue;
    const std::string svg = read_file(r.dir + "/out/biplot.svg");
    EXPECT_EQ(group_count(svg, "sites"), -1) << what;
    EXPECT_EQ(group_count(svg, "species"), -1) << what;
    EXPECT_EQ(group_count(svg, "variables"), c.variables) << what;
  }
}

// eigenvalues.svg is written with every run that has axes, tests.svg with the tests; both
// are listed with the other files, and an existing one stops the run without --force.
TEST(figures, scree_plot_and_the_tests_null_distributions) {
  const batch_result r = run_batch("scree", with(dune, {"--permutations", "99", "--by", "axis", "--out", "out"}), {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wrote 9 files in out: eigenvalues.csv, sites.csv, species.csv, biplot.csv, summary.json, "
                       "tests.csv, tests.svg, biplot.svg, eigenvalues.svg\n"),
            std::string::npos)
      << r.out;
  const std::string scree = read_file(r.dir + "/out/eigenvalues.svg"), tests = read_file(r.dir + "/out/tests.svg");
  std::string why;
  EXPECT_TRUE(well_formed(scree, why)) << why;
  EXPECT_TRUE(well_formed(tests, why)) << why;
  expect_font_rule(scree, "eigenvalues.svg");
  expect_font_rule(tests, "tests.svg");
  // One bar an eigenvalue: 12 canonical, 7 residual; no broken stick with constraints.
  const int rows = static_cast<int>(csv_cells(read_file(r.dir + "/out/eigenvalues.csv")).size()) - 1;
  EXPECT_EQ(rows, 19);
  EXPECT_EQ(count_of(group_text(scree, "bars"), "<rect"), rows);
  EXPECT_EQ(count_of(group_text(scree, "bars"), palette::blue), 12);
  EXPECT_EQ(scree.find("broken-stick"), std::string::npos);
  // One panel a test (overall, then axes 1 to 12), each with its permutations' bars and
  // its observed F and p as tests.csv has them.
  const auto cells = csv_cells(read_file(r.dir + "/out/tests.csv"));
  ASSERT_EQ(cells.size(), 14u);
  EXPECT_EQ(count_of(tests, "<g id=\"test-"), 13);
  EXPECT_NE(tests.find("<g id=\"test-overall-test\">"), std::string::npos);
  EXPECT_NE(tests.find("<g id=\"test-axis-RDA12\">"), std::string::npos);
  char observed[80];
  std::snprintf(observed, sizeof observed, "F = %.4g, p = %s<", std::stod(cells[1][6]), cells[1][9].c_str());
  EXPECT_NE(tests.find(observed), std::string::npos) << observed;

  // A PCA: the scree plot with the broken stick, one point an axis; no tests.svg.
  const auto pca = figures_of("scree_pca", {"--y", fixture("dune.csv")});
  EXPECT_EQ(pca.count("tests.svg"), 0u);
  EXPECT_EQ(count_of(group_text(pca.at("eigenvalues.svg"), "broken-stick"), "<circle"), 19);

  // An existing tests.svg stops the run before anything is computed or written.
  const batch_result again = run_batch("scree_exists", with(dune, {"--permutations", "9", "--out", "."}),
                                       {{"tests.svg", "mine\n"}});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("./tests.svg already exists"), std::string::npos) << again.err;
  EXPECT_EQ(read_file(again.dir + "/tests.svg"), "mine\n");
  EXPECT_EQ(folder_entries(again.dir), std::vector<std::string>{"tests.svg"});
}

// Groups above 80 points keep only the labels of their 20 points farthest from the
// origin with --labels auto; level centroids are points in their own group, on the
// sites' scale. The same data give the same bytes.
TEST(biplot_svg, large_groups_and_centroids) {
  figure_data d;
  d.title = "RDA, scaling 1: distance biplot";
  d.x_title = "RDA1 (eigenvalue 1, 50%)";
  d.y_title = "RDA2 (eigenvalue 1, 50%)";
  for (int i = 0; i < 2000; ++i) {
    const double a = i * 2.399963, r = std::sqrt((i + 1) / 2000.0);  // a disc, the last farthest
    d.sites.points.push_back({r * std::cos(a), r * std::sin(a), "s" + std::to_string(i)});
  }
  for (int k = 0; k < 5; ++k) d.centroids.points.push_back({0.1 * k - 0.2, 0.05 * k, "level" + std::to_string(k)});
  d.variables.arrows = true;
  d.variables.points = {{0.3, 0.1, "depth"}, {-0.2, 0.25, "moisture"}};
  const std::string svg = biplot_svg(d);
  EXPECT_EQ(svg, biplot_svg(d));
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  EXPECT_EQ(group_count(svg, "sites"), 2000);
  const std::string site_labels = group_text(svg, "sites-labels");
  EXPECT_EQ(count_of(site_labels, "<text"), labels_kept);
  for (int i = 2000 - labels_kept; i < 2000; ++i)
    EXPECT_NE(site_labels.find(">s" + std::to_string(i) + "<"), std::string::npos) << i;
  EXPECT_EQ(count_of(group_text(svg, "centroids"), "<rect"), 5);
  EXPECT_EQ(count_of(group_text(svg, "centroids-labels"), "<text"), 5);
  const std::string legend = group_text(svg, "legend");
  EXPECT_NE(legend.find(">centroids<"), std::string::npos) << legend;  // no factor of their own
  EXPECT_NE(legend.find(">variables \xC3\x97 "), std::string::npos) << legend;
  d.labels = 1;
  EXPECT_EQ(count_of(group_text(biplot_svg(d), "sites-labels"), "<text"), 2000);
  // auto: 80 points are all labelled, 81 are not.
  d.labels = 0;
  d.sites.points.resize(81);
  EXPECT_EQ(count_of(group_text(biplot_svg(d), "sites-labels"), "<text"), labels_kept);
  d.sites.points.resize(80);
  EXPECT_EQ(count_of(group_text(biplot_svg(d), "sites-labels"), "<text"), 80);
  d.labels = 2;
  const std::string none = biplot_svg(d);
  EXPECT_EQ(count_of(none, "-labels\""), 3);
  EXPECT_EQ(count_of(group_text(none, "sites-labels"), "<text"), 0);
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
const std::map<std::string, std::string> long_files = {{"y.csv", y_long}, {"x.csv", x_long}};
const std::vector<std::string> long_names = {"--y", "y.csv", "--x", "x.csv"};

const std::vector<std::vector<std::string>> long_cases = {
    {"--method", "rda", "--scaling", "1"},
    {"--method", "rda", "--scaling", "2", "--axes", "2,1"},
    {"--method", "cca", "--scaling", "1"},
    {"--method", "cca", "--scaling", "2", "--axes", "1,3"},
};

TEST(biplot_svg, every_label_of_long_names_is_written) {
  for (const auto& options : long_cases) {
    const std::string svg = figures_of("long", with(long_names, options), long_files).at("biplot.svg");
    std::string why;
    EXPECT_TRUE(well_formed(svg, why)) << joined(options) << why;
    for (const char* label : {"Species &lt;one&gt; &amp; co", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "sp5",
                              "MMMMMMMMMMMMMMMMMMMMMMMMM far right", "s5 \xC3\xA9t\xC3\xA9",
                              "moisture of the soil in spring", ">depth<"})
      EXPECT_NE(svg.find(label), std::string::npos) << joined(options) << label;
    const bool rda = options[1] == "rda";
    EXPECT_NE(svg.find(rda ? ">RDA, scaling " : ">CCA, scaling "), std::string::npos);
    // Labels of 30 wide letters on both sides of the points make a canvas wider than the
    // font rule's: the picture is then wider rather than its text smaller or cut.
  }
  // Axis 3 of the CCA is the first residual axis.
  EXPECT_NE(figures_of("long3", with(long_names, long_cases[3]), long_files).at("biplot.svg").find(">CA1 (eigenvalue "),
            std::string::npos);
}

// Chromium, headless, with a fresh profile; --no-sandbox only as root, where it needs it.
std::string chromium_command(const std::string& profile) {
  std::string cmd = "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                    "--disable-component-update --disable-sync --hide-scrollbars --user-data-dir='" + profile + "'";
  if (::geteuid() == 0) cmd += " --no-sandbox";
  return cmd;
}

bool have_chromium() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

// Counts of the PNG's pixels: all, not white, vermillion (species), blue (variables).
struct pixel_counts {
  long all = 0, ink = 0, vermillion = 0, blue = 0;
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
    if (r > 170 && g > 50 && g < 140 && b < 70) ++c.vermillion;
    if (r < 70 && g > 80 && g < 160 && b > 140) ++c.blue;
  }
  return true;
}
constexpr bool have_png = true;
#else
bool read_png(const std::string&, pixel_counts&) { return false; }
constexpr bool have_png = false;
#endif

// The pictures the browser checks: the dune RDA in both scalings, the mite CCA, 2,000
// sites, the long names, the shipped example, and the scree plots and the tests'
// histograms.
struct rendered {
  std::string name, svg;
  std::map<std::string, int> groups;  // markers expected in each group
};

std::vector<rendered> pictures() {
  std::vector<rendered> all;
  auto add = [&](const std::string& name, const std::vector<std::string>& options,
                 const std::map<std::string, std::string>& files, std::map<std::string, int> groups) {
    for (auto& [file, svg] : figures_of("render-" + name, options, files))
      all.push_back({name + "-" + file.substr(0, file.size() - 4), svg, file == "biplot.svg" ? groups : std::map<std::string, int>{}});
  };
  add("dune-rda-1", with(dune, {"--permutations", "99"}), {}, {{"sites", 20}, {"species", 30}, {"variables", 12}});
  add("dune-rda-2", with(dune, {"--scaling", "2"}), {}, {{"sites", 20}, {"species", 30}, {"variables", 12}});
  add("mite-cca-1", with(mite, {"--method", "cca"}), {}, {{"sites", 70}, {"species", 35}, {"variables", 11}});
  add("mite-cca-2", with(mite, {"--method", "cca", "--scaling", "2", "--sites", "lc"}), {},
      {{"sites", 70}, {"species", 35}, {"variables", 11}});
  add("large", {"--y", "y.csv", "--x", "x.csv"}, large_table(), {{"sites", 2000}, {"species", 25}, {"variables", 2}});
  // Eigenvalues near 1e307, whose percentage overflows if multiplied before dividing: the
  // axis titles and ticks are still numbers.
  add("huge", {"--y", "y.csv"},
      {{"y.csv", ",a,b,c\ns1,1e154,2e153,3e153\ns2,2e153,9e153,1e153\ns3,5e153,1e153,8e153\ns4,3e153,4e153,2e153\n"}},
      {{"sites", 4}, {"species", 3}});
  // The README's example, the shipped dune table.
  const std::vector<std::string> shipped = {"--y", source_folder() + "/examples/dunes-species.csv", "--x",
                                            source_folder() + "/examples/dunes-env.csv"};
  add("shipped-rda", shipped, {}, {{"sites", 10}, {"species", 6}, {"variables", 2}});
  add("shipped-cca", with(shipped, {"--method", "cca", "--orient"}), {}, {{"sites", 10}, {"species", 6}, {"variables", 2}});
  for (std::size_t k = 0; k < long_cases.size(); ++k)
    add("long" + std::to_string(k), with(long_names, long_cases[k]), long_files,
        {{"sites", 8}, {"species", 5}, {"variables", 2}});
  return all;
}

// Measures every picture in one page, so that the browser starts once: for each, the
// texts' boxes as laid out (ascent plus descent, through every transform), those not
// inside the viewBox, the worst overlap of two texts as a share of the smaller, how much
// of the canvas the drawing (the groups and their legend) spans, and the markers of each
// group.
const char* const measure_script = R"js(
const lines = [];
for (const svg of document.querySelectorAll('svg')) {
  const vb = svg.viewBox.baseVal, inv = svg.getScreenCTM().inverse();
  const boxOf = (el) => {
    const b = el.getBBox(), m = inv.multiply(el.getScreenCTM());
    const p = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
      .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m));
    return {x0: Math.min(...p.map(q => q.x)), y0: Math.min(...p.map(q => q.y)),
            x1: Math.max(...p.map(q => q.x)), y1: Math.max(...p.map(q => q.y)), t: el.textContent};
  };
  const texts = [...svg.querySelectorAll('text')].map(boxOf);
  const outside = texts.filter(b => !(b.x0 >= -0.5 && b.y0 >= -0.5 && b.x1 <= vb.width + 0.5 &&
                                      b.y1 <= vb.height + 0.5 && b.x1 > b.x0));
  let worst = 0, pair = '';
  for (let i = 0; i < texts.length; ++i)
    for (let j = i + 1; j < texts.length; ++j) {
      const a = texts[i], b = texts[j];
      const w = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0), h = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
      if (w <= 0 || h <= 0) continue;
      const share = w * h / Math.min((a.x1 - a.x0) * (a.y1 - a.y0), (b.x1 - b.x0) * (b.y1 - b.y0));
      if (share > worst) worst = share, pair = a.t + ' / ' + b.t;
    }
  let x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  const counts = [];
  for (const id of ['sites', 'species', 'variables', 'centroids']) {
    const g = svg.getElementById(id);
    if (g) counts.push(id + '=' + g.children.length);
    for (const e of [g, svg.getElementById(id + '-labels'), svg.getElementById('legend')]) {
      if (!e || !e.children.length) continue;
      const b = boxOf(e);
      x0 = Math.min(x0, b.x0), y0 = Math.min(y0, b.y0), x1 = Math.max(x1, b.x1), y1 = Math.max(y1, b.y1);
    }
  }
  lines.push(svg.id + ' texts ' + texts.length + ' outside ' + outside.length + ' worst ' + worst.toFixed(4) +
             ' fill ' + ((x1 - x0) / vb.width).toFixed(3) + ' ' + ((y1 - y0) / vb.height).toFixed(3) +
             ' groups ' + counts.join(',') + ' | ' + outside.map(b => b.t).join('; ') + ' | ' + pair);
}
document.getElementById('result').textContent = lines.join('\n');
)js";

TEST(figures_chromium, every_text_inside_none_overlapping_the_drawing_filling_the_canvas) {
  if (!have_chromium()) GTEST_SKIP() << "chromium is not installed";
  // The layout measures text in DejaVu Sans; in another font the boxes are not those.
  if (std::system("fc-list 'DejaVu Sans' 2> /dev/null | grep -q .") != 0)
    GTEST_SKIP() << "the figures' font, DejaVu Sans (Debian: fonts-dejavu-core), is not installed";
  const std::vector<rendered> all = pictures();
  ASSERT_EQ(all.size(), 12u * 2 + 1);  // biplot and scree plot each, and one tests.svg
  const std::string dir = run_batch("render-page", {"--version"}, {}).dir;
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">\n";
  for (const rendered& p : all) {
    std::string svg = p.svg.substr(p.svg.find("<svg"));
    svg.insert(4, " id=\"" + p.name + "\"");
    page += "<div>" + svg + "</div>\n";
  }
  page += "<pre id=\"result\"></pre><script>" + std::string(measure_script) + "</script></body></html>\n";
  write_file(dir + "/page.html", page);
  std::system((chromium_command(dir + "/profile") + " --dump-dom 'file://" + dir + "/page.html' > '" + dir +
               "/dom.html' 2> /dev/null").c_str());
  const std::string dom = read_file(dir + "/dom.html");
  const std::string::size_type at = dom.find("<pre id=\"result\">");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 300);
  std::map<std::string, std::string> lines;
  std::size_t k = at + 17;
  for (;;) {
    const std::size_t end = std::min(dom.find('\n', k), dom.find("</pre>", k));
    const std::string line = dom.substr(k, end - k);
    lines[line.substr(0, line.find(' '))] = line;
    if (dom.compare(end, 6, "</pre>") == 0) break;
    k = end + 1;
  }
  for (const rendered& p : all) {
    ASSERT_EQ(lines.count(p.name), 1u) << p.name;
    const std::string& line = lines[p.name];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("texts (\\d+) outside (\\d+) worst ([0-9.]+) fill ([0-9.-]+) ([0-9.-]+) groups (\\S*)")))
        << line;
    EXPECT_GT(std::stoi(m[1]), 5) << line;
    EXPECT_EQ(p.svg.find("inf%"), std::string::npos) << p.name;
    EXPECT_EQ(p.svg.find("nan%"), std::string::npos) << p.name;
    EXPECT_EQ(m[2], "0") << line;
    EXPECT_LE(std::stod(m[3]), 0.05) << line;
    if (p.groups.empty()) continue;
    EXPECT_GE(std::stod(m[4]), 0.70) << line;
    EXPECT_GE(std::stod(m[5]), 0.70) << line;
    std::string groups;
    for (const auto& [id, n] : p.groups) groups += (groups.empty() ? "" : ",") + id + "=" + std::to_string(n);
    std::string seen = m[6];
    EXPECT_EQ(seen.size(), groups.size()) << line;  // the same groups, in the page's order
    for (const auto& [id, n] : p.groups)
      EXPECT_NE(("," + seen + ",").find("," + id + "=" + std::to_string(n) + ","), std::string::npos) << line;
  }
}

TEST(figures_chromium, renders_pictures_not_blank_pages) {
  if (!have_chromium()) GTEST_SKIP() << "chromium is not installed";
  if (!have_png) GTEST_SKIP() << "built without libpng, which reads the rendered picture";
  for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"dune", with(dune, {"--permutations", "19"})}, {"mite", with(mite, {"--method", "cca"})}}) {
    const batch_result r = run_batch("png-" + name, with(options, {"--out", "out", "-q"}), {});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"biplot", "eigenvalues", "tests"}) {
      const std::string svg = r.dir + "/out/" + file + ".svg";
      if (name == "mite" && std::string(file) == "tests") continue;
      std::smatch m;
      const std::string text = read_file(svg);
      ASSERT_TRUE(std::regex_search(text, m, std::regex("width=\"([0-9]+)[0-9.]*\" height=\"([0-9]+)")));
      const std::string png = r.dir + "/" + file + ".png";
      std::system((chromium_command(r.dir + "/profile") + " --window-size=" + std::string(m[1]) + "," +
                   std::string(m[2]) + " --screenshot='" + png + "' 'file://" + svg + "' > /dev/null 2>&1").c_str());
      pixel_counts c;
      ASSERT_TRUE(read_png(png, c)) << name << " " << file << ": no PNG";
      EXPECT_EQ(c.all, std::stol(m[1]) * std::stol(m[2])) << name << " " << file;
      EXPECT_GT(c.ink, c.all / 50) << name << " " << file;
      // The biplot's species and variables, the scree plot's canonical bars, the tests'
      // observed F.
      if (std::string(file) != "eigenvalues") {
        EXPECT_GT(c.vermillion, 50) << name << " " << file;
      }
      if (std::string(file) != "tests") {
        EXPECT_GT(c.blue, 50) << name << " " << file;
      }
    }
  }
}

}  // namespace
