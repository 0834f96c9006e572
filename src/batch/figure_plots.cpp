// eigenvalues.svg, a scree plot, and tests.svg, the null distribution of each
// permutation test: bar charts on the same font and colour rules as the biplot.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "batch/figure.h"
#include "batch/figure_layout.h"
#include "batch/svg.h"

namespace {

// The text is passed through xml_text, but extra goes into the tag as it is: it must start with a
// space and already be valid attributes. A null anchor leaves the attribute out, and SVG then
// starts the text at x. y is the baseline, not the top.
std::string text_at(double x, double y, const std::string& text, const char* anchor, const char* colour,
                    const std::string& extra = "") {
  std::string out = "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\"";
  if (anchor) out += std::string(" text-anchor=\"") + anchor + "\"";
  return out + " fill=\"" + colour + "\"" + extra + ">" + xml_text(text) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const char* colour, const std::string& extra = "") {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" + svg_number(x2) + "\" y2=\"" +
         svg_number(y2) + "\" stroke=\"" + colour + "\"" + extra + "/>\n";
}

std::string rect(double x, double y, double w, double h, const char* fill, const std::string& extra = "") {
  return "<rect x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" width=\"" + svg_number(w) +
         "\" height=\"" + svg_number(h) + "\" fill=\"" + fill + "\"" + extra + "/>\n";
}

// Leaves the svg element open: the caller appends the content and the closing tag. The white
// background comes first because SVG paints in document order, and anything written before it
// would be hidden.
std::string header(double width, double height, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + svg_number(width) + " " + svg_number(height) +
         "\" width=\"" + svg_number(width) + "\" height=\"" + svg_number(height) + "\" font-family=\"" + figure_font +
         "\" font-size=\"" + svg_number(text_size) + "\">\n<title>" + xml_text(title) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         text_at(width / 2, 4 + font_ascent * title_size, title, "middle", palette::black,
                 " class=\"title\" font-size=\"" + svg_number(title_size) + "\" font-weight=\"bold\"");
}

// A legend row centred at y: a swatch (a bar or a line) and its words for each entry.
struct legend_entry {
  // Not owned: the string must outlive the entry, as the palette's constants do.
  const char* colour;
  bool line;
  std::string text;
};
// The row is measured first and then drawn, so the widths in both loops must agree. Texts 50 and
// 60 wide take 16 + 50 + 14 + 16 + 60 = 156, the gap after the last being taken off, and on a
// width of 450 the row starts at x = 147.
std::string legend(double width, double y, const std::vector<legend_entry>& entries) {
  double total = 0;
  for (const legend_entry& e : entries) total += 16 + label_width(e.text) + 14;
  total -= 14;
  double x = (width - total) / 2;
  std::string out = "<g id=\"legend\">\n";
  for (const legend_entry& e : entries) {
    if (e.line) out += line(x, y, x + 12, y, e.colour, " stroke-width=\"1.5\"");
    else out += rect(x, y - 5, 12, 10, e.colour);
    // y is the middle of the row, and the baseline lies 0.35 of the text size below it, so that
    // the letters look centred beside the swatch.
    out += text_at(x + 16, y + 0.35 * text_size, e.text, nullptr, palette::black);
    x += 16 + label_width(e.text) + 14;
  }
  return out + "</g>\n";
}

// The vertical ticks of a value axis from 0 to top, on the left (or right) side of the
// frame at x, and their widest text.
std::string value_ticks(double x, double y0, double h, double top, double scale_to, bool right, double step,
                        const char* colour) {
  std::string out;
  for (double t : ticks_between(0, top, step)) {
    // SVG's y grows downwards, so 0 is at the bottom of the frame and top at y0. top must be above
    // 0; with h = 220 and top = 4, the tick for 1 is 165 below y0.
    const double y = y0 + h - t / top * h;
    out += line(right ? x : x - 4, y, right ? x + 4 : x, y, colour);
    out += text_at(right ? x + 6 : x - 6, y + 0.35 * text_size, tick_text(t * scale_to, step * scale_to),
                   right ? nullptr : "end", colour);
  }
  return out;
}

// Must go through the same ticks and texts as the axis drawn later, since the margin reserved for
// them is computed from this width.
double widest_tick(double top, double scale_to, double step) {
  double w = 0;
  for (double t : ticks_between(0, top, step))
    w = std::max(w, label_width(tick_text(t * scale_to, step * scale_to)));
  return w;
}

}  // namespace

// The value scale is settled first, then the margins from the width of its tick texts, and the
// bars share what is left. Bars, ticks and the broken-stick line all use the same top and frame,
// so they stay aligned.
std::string eigenvalues_svg(const figure_data& d) {
  // At most 50 bars: the rest are too small to see on a printed page.
  constexpr std::size_t most = 50;
  const std::size_t n = std::min(d.eigenvalues.size(), most);
  const bool canonical = std::any_of(d.eigenvalues.begin(), d.eigenvalues.end(), [](auto& e) { return e.canonical; });
  // The broken-stick expectation of the unconstrained axes: axis j of K gets
  // total / K * (1/j + ... + 1/K).
  std::vector<double> stick;
  if (d.broken_stick) {
    // K counts all the eigenvalues, not just the bars drawn, because the expected shares depend on
    // the full number of axes.
    const std::size_t K = d.eigenvalues.size();
    double tail = 0;
    stick.assign(K, 0);
    // Going from the last axis to the first lets tail grow by one term a step. The test comes
    // before the decrement, so the unsigned j stops at 0 without wrapping. For K = 3 and a total
    // of 6 the values are 0.667, 1.667 and 3.667 from last to first, which add up to 6.
    for (std::size_t j = K; j-- > 0;) {
      tail += 1.0 / static_cast<double>(j + 1);
      stick[j] = d.total / static_cast<double>(K) * tail;
    }
  }
  double top = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // std::max keeps its first argument when the second is NaN, so a NaN eigenvalue leaves top
    // unchanged.
    top = std::max(top, d.eigenvalues[j].value);
    if (!stick.empty()) top = std::max(top, stick[j]);
  }
  // Heights are divided by top, so a table with no positive value, or an infinite one, falls back
  // to 1.
  if (!(top > 0) || !std::isfinite(top)) top = 1;
  const double step = nice_step(top, 5);
  // Rounds top up to a whole number of steps: 5.3 with step 2 becomes 6. The tiny reduction keeps
  // a top that is already a multiple from gaining an empty step through rounding error.
  top = std::ceil(top / step * (1 - 1e-12)) * step;
  // The right-hand axis: percent of the total, on its own round steps.
  const double percent_of = d.total > 0 ? 1 / d.total * 100 : 0;
  const double pstep = percent_of > 0 ? nice_step(top * percent_of, 5) : 1;

  const double width = widest_canvas;
  const double left = 4 + label_height() + 4 + widest_tick(top, 1, step) + 6;
  const double right = percent_of > 0 ? 6 + widest_tick(top * percent_of, 1, pstep) + 4 + label_height() + 4 : 10;
  // The names are turned upright, so the widest one sets the height needed below the frame.
  double axis_names = 0;
  for (std::size_t j = 0; j < n; ++j) axis_names = std::max(axis_names, label_width(d.eigenvalues[j].axis));
  const double top_y = 4 + label_height(title_size) + 4 + label_height() + 6;
  const double fh = 220, fw = width - left - right;
  const double height = top_y + fh + 6 + axis_names + 4;
  const double slot = fw / static_cast<double>(std::max<std::size_t>(n, 1));
  // Every axis is named when there is room; otherwise every second, third, ...
  const std::size_t every = static_cast<std::size_t>(std::ceil(label_height() / slot));

  const std::string what = d.inertia_word.empty() ? "inertia" : d.inertia_word;
  std::string title = "Eigenvalues: total " + what + " " + format_g(d.total, 4);
  if (d.eigenvalues.size() > n) title += " (first " + std::to_string(n) + ")";
  std::string out = header(width, height, title);
  std::vector<legend_entry> entries;
  if (canonical) entries.push_back({palette::blue, false, "canonical"});
  entries.push_back({palette::sky_blue, false, canonical ? "residual" : "unconstrained"});
  if (!stick.empty()) entries.push_back({palette::vermillion, true, "broken stick"});
  // The legend is centred in the row that top_y reserves between the title and the frame; the two
  // sums must change together.
  out += legend(width, 4 + label_height(title_size) + 4 + label_height() / 2, entries);

  out += "<g id=\"axes\" fill=\"#444444\">\n";
  out += rect(left, top_y, fw, fh, "none", " id=\"frame\" stroke=\"#444444\"");
  out += value_ticks(left, top_y, fh, top, 1, false, step, "#444444");
  if (percent_of > 0) {
    // Percent ticks at their own round values, placed on the eigenvalue scale.
    for (double t : ticks_between(0, top * percent_of, pstep)) {
      // Dividing by top * percent_of puts both axes on one scale: with a total of 8 and top at 4,
      // the right axis ends at 50%, and 25% sits level with eigenvalue 2.
      const double y = top_y + fh - t / (top * percent_of) * fh;
      out += line(left + fw, y, left + fw + 4, y, "#444444");
      out += text_at(left + fw + 6, y + 0.35 * text_size, tick_text(t, pstep), nullptr, "#444444");
    }
    // The text is drawn at the origin and moved by the transform, so it turns about its own
    // middle. Turned by 90 degrees its letters have their tops to the right, hence the ascent kept
    // free at that edge.
    out += "<text class=\"axis-title\" transform=\"translate(" + svg_number(width - 4 - font_ascent * text_size) +
           "," + svg_number(top_y + fh / 2) + ") rotate(90)\" x=\"0\" y=\"0\" text-anchor=\"middle\" fill=\"" +
           palette::black + "\">% of total " + xml_text(what) + "</text>\n";
  }
  out += "<text class=\"axis-title\" transform=\"translate(" + svg_number(4 + font_ascent * text_size) + "," +
         svg_number(top_y + fh / 2) + ") rotate(-90)\" x=\"0\" y=\"0\" text-anchor=\"middle\" fill=\"" +
         palette::black + "\">eigenvalue</text>\n";
  out += "</g>\n<g id=\"bars\">\n";
  for (std::size_t j = 0; j < n; ++j) {
    const figure_data::eigenvalue& e = d.eigenvalues[j];
    // A rectangle cannot have a negative height, so negative and non-finite values get a flat bar;
    // the pointer text still gives the value itself.
    const double h = std::isfinite(e.value) ? std::max(0.0, e.value) / top * fh : 0;
    const double x = left + j * slot + slot * 0.15;
    // Each bar says its value when pointed at.
    out += "<rect x=\"" + svg_number(x) + "\" y=\"" + svg_number(top_y + fh - h) + "\" width=\"" +
           svg_number(slot * 0.7) + "\" height=\"" + svg_number(h) + "\" fill=\"" +
           (e.canonical ? palette::blue : palette::sky_blue) + "\"><title>" + xml_text(e.axis) + ": " +
           format_g(e.value, 6) + " (" + percent_text(e.value, d.total, 3) + ")</title></rect>\n";
  }
  out += "</g>\n<g id=\"axis-names\" fill=\"#444444\">\n";
  for (std::size_t j = 0; j < n; j += every) {
    // After the turn the baseline is vertical with the letters to its left, so it is moved right
    // to centre them on the bar. The end anchor hangs each name from just below the frame.
    const double x = left + (j + 0.5) * slot + 0.35 * text_size;
    out += "<text transform=\"translate(" + svg_number(x) + "," + svg_number(top_y + fh + 6) +
           ") rotate(-90)\" x=\"0\" y=\"0\" text-anchor=\"end\">" + xml_text(d.eigenvalues[j].axis) + "</text>\n";
  }
  out += "</g>\n";
  if (!stick.empty()) {
    out += "<g id=\"broken-stick\">\n<polyline fill=\"none\" stroke=\"" + std::string(palette::vermillion) +
           "\" stroke-width=\"1.5\" points=\"";
    for (std::size_t j = 0; j < n; ++j)
      out += (j ? " " : "") + svg_number(left + (j + 0.5) * slot) + "," + svg_number(top_y + fh - stick[j] / top * fh);
    out += "\"/>\n";
    // Dots mark each axis, so a single axis still shows where the line, having only one point,
    // would draw nothing.
    for (std::size_t j = 0; j < n; ++j)
      out += "<circle cx=\"" + svg_number(left + (j + 0.5) * slot) + "\" cy=\"" +
             svg_number(top_y + fh - stick[j] / top * fh) + "\" r=\"2\" fill=\"" + palette::vermillion + "\"/>\n";
    out += "</g>\n";
  }
  return out + "</svg>\n";
}

// Draws one panel per test, stacked downwards, each with its own scales. Returns an empty text
// when no test has permuted values.
std::string tests_svg(const figure_data& d) {
  std::vector<const figure_data::null_test*> tests;
  for (const figure_data::null_test& t : d.tests)
    if (!t.permuted_f.empty()) tests.push_back(&t);
  if (tests.empty()) return "";
  // A panel needs 6 + 90 + 4 units plus three label heights (its title, the tick texts and the
  // axis name), and panel_h must hold them all.
  const double width = widest_canvas, panel_h = 150, fh = 90;
  const double top_y = 4 + label_height(title_size) + 8;
  const double height = top_y + panel_h * tests.size() + 4;
  std::string out = header(width, height, "Permutation tests: permuted and observed F");

  for (std::size_t k = 0; k < tests.size(); ++k) {
    const figure_data::null_test& t = *tests[k];
    // 30 bins from 0 to beyond the largest F, the observed one included.
    constexpr int bins = 30;
    // Non-finite F values are left out of the scale here and of the counts below, since one
    // infinity would make every bin position meaningless.
    double most = std::isfinite(t.f) ? t.f : 0;
    for (double f : t.permuted_f)
      if (std::isfinite(f)) most = std::max(most, f);
    if (!(most > 0)) most = 1;
    const double xstep = nice_step(most * 1.05, 5);
    // The 5% of headroom keeps the largest F off the right edge: for 4 and a step of 1, 4.2 rounds
    // up to 5.
    const double xmax = std::ceil(most * 1.05 / xstep) * xstep;
    std::vector<long> count(bins, 0);
    for (double f : t.permuted_f) {
      if (!std::isfinite(f)) continue;
      // With xmax = 5, an F of 2 falls in bin 2 / 5 * 30 = 12. Negative values count in bin 0, and
      // the clamp keeps the index within the 30 bins.
      const int b = std::clamp(static_cast<int>(std::floor(std::max(0.0, f) / xmax * bins)), 0, bins - 1);
      ++count[b];
    }
    // At least 1, so that ymax is not 0 when no permuted F is finite.
    const long highest = std::max(1L, *std::max_element(count.begin(), count.end()));
    // Counts are whole numbers, so the ticks are never closer than 1.
    const double ystep = std::max(1.0, nice_step(static_cast<double>(highest), 3));
    const double ymax = std::ceil(static_cast<double>(highest) / ystep) * ystep;

    const double y0 = top_y + panel_h * k;  // top of the panel
    const double left = 4 + label_height() + 4 + widest_tick(ymax, 1, ystep) + 6, right = 12;
    const double fw = width - left - right, fy = y0 + label_height() + 6;
    std::string id = t.title;
    for (char& c : id)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    out += "<g id=\"test-" + id + "\">\n";
    out += text_at(left, y0 + font_ascent * text_size, t.title + ", " + std::to_string(t.permutations) +
                   " permutations", nullptr, palette::black, " font-weight=\"bold\"");
    out += rect(left, fy, fw, fh, "none", " stroke=\"#444444\"");
    for (int b = 0; b < bins; ++b) {
      const double h = static_cast<double>(count[b]) / ymax * fh;
      if (h > 0) out += rect(left + b * fw / bins, fy + fh - h, fw / bins, h, palette::sky_blue, " stroke=\"white\" stroke-width=\"0.5\"");
    }
    out += "<g fill=\"#444444\">\n" + value_ticks(left, fy, fh, ymax, 1, false, ystep, "#444444");
    for (double v : ticks_between(0, xmax, xstep)) {
      const double x = left + v / xmax * fw;
      out += line(x, fy + fh, x, fy + fh + 4, "#444444");
      out += text_at(x, fy + fh + 4 + font_ascent * text_size, tick_text(v, xstep), "middle", "#444444");
    }
    out += "<text transform=\"translate(" + svg_number(4 + font_ascent * text_size) + "," + svg_number(fy + fh / 2) +
           ") rotate(-90)\" x=\"0\" y=\"0\" text-anchor=\"middle\">count</text>\n";
    out += text_at(left + fw, fy + fh + 4 + label_height() + font_ascent * text_size, "pseudo-F", "end", "#444444");
    out += "</g>\n";
    // The observed F, and its p beside it where there is room.
    if (std::isfinite(t.f)) {
      // xmax was computed with the observed F included, so the line stays inside the frame; a
      // negative F is drawn at its left edge.
      const double x = left + std::max(0.0, t.f) / xmax * fw;
      // As many decimals as the number of permutations has digits: 999 gives three, so a p of 0.05
      // is written 0.050.
      const int digits = static_cast<int>(std::to_string(t.permutations).size());
      char p[48];
      std::snprintf(p, sizeof p, "%.*f", digits, t.p);
      const std::string words = "F = " + format_g(t.f, 4) + ", p = " + p;
      out += line(x, fy, x, fy + fh, palette::vermillion, " stroke-width=\"2\"");
      // When the words would run past the frame they go to the left of the line instead, anchored
      // at their end.
      const bool room_right = x + 4 + label_width(words) <= left + fw - 2;
      // paint-order draws the white outline under the fill, so the words stay readable across the
      // bars.
      out += text_at(room_right ? x + 4 : x - 4, fy + 2 + font_ascent * text_size, words, room_right ? nullptr : "end",
                     palette::vermillion,
                     " class=\"observed\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"");
    }
    out += "</g>\n";
  }
  return out + "</svg>\n";
}
