#include "batch/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The picture, in viewBox units.
constexpr double width = 800, height = 760;
constexpr double plot_left = 80, plot_right = width - 30, plot_top = 64, plot_bottom = height - 80;
constexpr double edge = 4;  // no label comes closer than this to the picture's border
constexpr double site_font = 11, species_font = 11, variable_font = 12, tick_font = 11,
                 axis_font = 14, title_font = 17;
// The longest variable arrow reaches this fraction of the farthest site or species score.
constexpr double arrow_reach = 0.85;

const char* const site_colour = "#222222";
const char* const species_colour = "#b0302a";
const char* const variable_colour = "#1f5fa8";

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

struct point {
  double x, y;
};

// Score of axis `axis` for row i of the sites, species or variables.
enum class role { sites, species, variables };

double score(const batch_run& run, const plotted_axis& axis, role r, int i) {
  const axis_set& s = *axis.analysis->axes;
  const int j = axis.j - 1;
  switch (r) {
    case role::sites: return s.sites[static_cast<std::size_t>(j) * run.n + i];
    case role::species: return s.species[static_cast<std::size_t>(j) * run.p + i];
    case role::variables: {
      // Residual axes are uncorrelated with X: their biplot scores are 0.
      if (s.kind != 1) return 0;
      const int kept = static_cast<int>(run.used.size());
      return axis.analysis->biplot[static_cast<std::size_t>(j) * kept + i];
    }
  }
  return 0;
}

// Where a label goes: its anchor point, the text-anchor, and its box kept inside.
struct placed {
  double x, y;
  bool end;  // text-anchor end (the text lies left of x)
};

// Puts a label of the given size beside (px, py), to the right unless `left`, then moves
// it inside the picture.
placed place_label(double px, double py, const std::string& text, double font, bool bold, bool left,
                   double dy, bool may_switch) {
  double w = text_width_estimate(text) * font * (bold ? 1.1 : 1.0);
  placed p{left ? px - 5 : px + 5, py + dy, left};
  // Beside the point if it fits in the frame, else on the other side if it fits there
  // (an arrow's label stays beyond its tip), else moved to fit in the picture.
  if (may_switch && !p.end && p.x + w > plot_right && px - 5 - w >= plot_left) p = {px - 5, p.y, true};
  else if (may_switch && p.end && p.x - w < plot_left && px + 5 + w <= plot_right) p = {px + 5, p.y, false};
  if (!p.end) p.x = std::clamp(p.x, edge, width - edge - w);
  else p.x = std::clamp(p.x, edge + w, width - edge);
  const double ascent = 0.8 * font, descent = 0.25 * font;
  p.y = std::clamp(p.y, edge + ascent, height - edge - descent);
  return p;
}

void text_element(std::string& out, const placed& p, const std::string& text, const char* cls,
                  const char* colour, double font, const char* extra = "") {
  out += "<text class=\"" + std::string(cls) + "\" x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\"";
  if (p.end) out += " text-anchor=\"end\"";
  out += " font-size=\"" + num(font) + "\" fill=\"" + colour + "\"" + extra + ">" + xml_text(text) + "</text>\n";
}

// A round step for ticks: 1, 2 or 5 times a power of ten, about range / 8.
double tick_step(double range) {
  double raw = range / 8;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * power >= raw) return f * power;
  return 10 * power;
}

std::string tick_text(double v, double step) {
  int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find_first_not_of("-0.") == std::string::npos) s = "0";  // no "-0.0"
  return s;
}

std::string format_g(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

std::string axis_title(const batch_run& run, const plotted_axis& a) {
  double eig = a.analysis->axes->eigval[a.j - 1];
  return a.analysis->axis_name(a.j) + " (eigenvalue " + format_g(eig, 4) + ", " +
         format_g(100 * eig / run.result.total, 3) + "%)";
}

std::string picture_title(const batch_run& run) {
  const batch_options& o = run.options;
  std::string method = run.m > 0 ? (o.method == 1 ? "RDA" : "CCA") : (o.method == 1 ? "PCA" : "CA");
  std::string meaning;
  if (o.method == 1) meaning = o.scaling == 1 ? "distance biplot" : "correlation biplot";
  else meaning = o.scaling == 1 ? "sites at centroids of species" : "species at centroids of sites";
  return method + ", scaling " + std::to_string(o.scaling) + ": " + meaning;
}

}  // namespace

double text_width_estimate(const std::string& text) {
  double w = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x80) {
      if ((c & 0xC0) != 0x80) w += 1.0;  // one em for each character beyond ASCII
      continue;
    }
    if (c == 'W' || c == 'm') w += 1.0;
    else if (c == 'M' || c == 'w') w += 0.9;
    else if (c >= 'A' && c <= 'Z') w += 0.8;
    else if (c == 'i' || c == 'j' || c == 'l' || c == '.' || c == ',' || c == '\'' || c == '|') w += 0.35;
    else if (c == 'f' || c == 't' || c == 'r' || c == ' ' || c == '(' || c == ')' || c == '-') w += 0.45;
    else w += 0.66;
  }
  return w;
}

std::string xml_text(const std::string& text) {
  std::string out;
  std::size_t k = 0;
  while (k < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    // A well-formed UTF-8 sequence is copied whole; a stray byte becomes '?'.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra > 0) {
      bool ok = true;
      for (int e = 1; ok && e <= extra; ++e)
        ok = k + e < text.size() && (static_cast<unsigned char>(text[k + e]) & 0xC0) == 0x80;
      if (ok) {
        out.append(text, k, static_cast<std::size_t>(extra) + 1);
        k += static_cast<std::size_t>(extra) + 1;
        continue;
      }
      extra = -1;
    }
    if (extra < 0 || (c < 0x20 && c != '\t')) out += '?';
    else if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (c == '\'') out += "&apos;";
    else out += static_cast<char>(c);
    ++k;
  }
  return out;
}

std::string biplot_svg(const batch_run& run, int a, int b) {
  const plotted_axis ax = axis_of(run, a), ay = axis_of(run, b);
  const bool species_arrows = run.options.method == 1;
  const int kept = static_cast<int>(run.used.size());
  const bool variables = kept > 0 && (ax.analysis->axes->kind == 1 || ay.analysis->axes->kind == 1);

  std::vector<point> sites(run.n), species(run.p), arrows(variables ? kept : 0);
  for (int i = 0; i < run.n; ++i) sites[i] = {score(run, ax, role::sites, i), score(run, ay, role::sites, i)};
  for (int k = 0; k < run.p; ++k)
    species[k] = {score(run, ax, role::species, k), score(run, ay, role::species, k)};
  for (int k = 0; k < static_cast<int>(arrows.size()); ++k)
    arrows[k] = {score(run, ax, role::variables, k), score(run, ay, role::variables, k)};

  // The arrows of the variables are stretched to the scores' extent.
  double reach = 0, longest = 0;
  for (const std::vector<point>* set : {&sites, &species})
    for (const point& q : *set) reach = std::max(reach, std::hypot(q.x, q.y));
  for (const point& q : arrows) longest = std::max(longest, std::hypot(q.x, q.y));
  double multiplier = longest > 0 && reach > 0 ? arrow_reach * reach / longest : 1;
  for (point& q : arrows) q = {q.x * multiplier, q.y * multiplier};

  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (const std::vector<point>* set : {&sites, &species, &arrows})
    for (const point& q : *set) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
      ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    }
  double xr = xmax - xmin, yr = ymax - ymin;
  if (!(xr > 0)) xr = 1;
  if (!(yr > 0)) yr = 1;
  xmin -= 0.06 * xr, xmax += 0.06 * xr, ymin -= 0.06 * yr, ymax += 0.06 * yr;
  const double pw = plot_right - plot_left, ph = plot_bottom - plot_top;
  double s = std::min(pw / (xmax - xmin), ph / (ymax - ymin));
  const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
  const double mx = (plot_left + plot_right) / 2, my = (plot_top + plot_bottom) / 2;
  auto X = [&](double x) { return mx + (x - cx) * s; };
  auto Y = [&](double y) { return my - (y - cy) * s; };

  // An arrow's label stays beyond its tip: shrink the scale (a little at a time, to half
  // at most) until every such label fits in the frame.
  struct tip {
    point q;
    double width;
  };
  std::vector<tip> tips;
  if (species_arrows)
    for (int k = 0; k < run.p; ++k) tips.push_back({species[k], text_width_estimate(run.species[k]) * species_font});
  for (std::size_t k = 0; k < arrows.size(); ++k)
    tips.push_back({arrows[k], text_width_estimate(run.variables[run.used[k]]) * variable_font * 1.1});
  auto labels_fit = [&]() {
    for (const tip& t : tips) {
      double x = X(t.q.x), y = Y(t.q.y), dx = x - X(0);
      if (dx < 0 ? x - 8 - t.width < plot_left : x + 8 + t.width > plot_right) return false;
      if (y - variable_font < plot_top || y + variable_font > plot_bottom) return false;
    }
    return true;
  };
  for (int shrink = 0; shrink < 18 && !labels_fit(); ++shrink) s *= 0.96;

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(width) + " " + num(height) +
         "\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
  out += "<title>" + xml_text(picture_title(run)) + "</title>\n";
  out += "<defs>\n";
  for (auto [id, colour] : {std::pair{"species-head", species_colour}, std::pair{"variable-head", variable_colour}})
    out += std::string("<marker id=\"") + id +
           "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
           "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" + colour + "\"/></marker>\n";
  out += "</defs>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<rect x=\"" + num(plot_left) + "\" y=\"" + num(plot_top) + "\" width=\"" + num(pw) + "\" height=\"" +
         num(ph) + "\" fill=\"none\" stroke=\"#444444\"/>\n";

  // Ticks and their values on the left and bottom sides, and the lines through 0.
  double visible_x = pw / s, visible_y = ph / s;
  double step = tick_step(std::max(visible_x, visible_y));
  auto ticks = [&](bool horizontal) {
    double lo = horizontal ? cx - visible_x / 2 : cy - visible_y / 2;
    double hi = horizontal ? cx + visible_x / 2 : cy + visible_y / 2;
    for (double t = std::ceil(lo / step) * step; t <= hi; t += step) {
      double v = std::fabs(t) < step * 1e-9 ? 0 : t;
      if (horizontal) {
        double x = X(v);
        out += "<line x1=\"" + num(x) + "\" y1=\"" + num(plot_bottom) + "\" x2=\"" + num(x) + "\" y2=\"" +
               num(plot_bottom + 5) + "\" stroke=\"#444444\"/>\n";
        placed p{x, plot_bottom + 18, false};
        out += "<text class=\"tick\" x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\" text-anchor=\"middle\" font-size=\"" +
               num(tick_font) + "\" fill=\"#444444\">" + tick_text(v, step) + "</text>\n";
      } else {
        double y = Y(v);
        out += "<line x1=\"" + num(plot_left - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(plot_left) + "\" y2=\"" +
               num(y) + "\" stroke=\"#444444\"/>\n";
        out += "<text class=\"tick\" x=\"" + num(plot_left - 8) + "\" y=\"" + num(y + 4) +
               "\" text-anchor=\"end\" font-size=\"" + num(tick_font) + "\" fill=\"#444444\">" + tick_text(v, step) +
               "</text>\n";
      }
    }
  };
  ticks(true);
  ticks(false);
  out += "<line x1=\"" + num(plot_left) + "\" y1=\"" + num(Y(0)) + "\" x2=\"" + num(plot_right) + "\" y2=\"" +
         num(Y(0)) + "\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";
  out += "<line x1=\"" + num(X(0)) + "\" y1=\"" + num(plot_top) + "\" x2=\"" + num(X(0)) + "\" y2=\"" +
         num(plot_bottom) + "\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";

  // Arrows and points first, then every label over them.
  std::string labels;
  auto arrow_set = [&](const std::vector<point>& set, const std::vector<std::string>& names, const char* cls,
                       const char* colour, const char* head, double font, bool bold, auto name_of) {
    for (std::size_t k = 0; k < set.size(); ++k) {
      double x = X(set[k].x), y = Y(set[k].y);
      out += "<line class=\"" + std::string(cls) + "\" x1=\"" + num(X(0)) + "\" y1=\"" + num(Y(0)) + "\" x2=\"" +
             num(x) + "\" y2=\"" + num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"1.4\" marker-end=\"url(#" +
             head + ")\"/>\n";
      // The label goes on beyond the tip: beside it for a flat arrow, above or below it
      // for a steep one.
      double dx = x - X(0), dy = y - Y(0), length = std::hypot(dx, dy);
      double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
      double shift = std::fabs(uy) < 0.4 ? font * 0.35 : uy > 0 ? font * 0.9 : -font * 0.2;
      text_element(labels, place_label(x + 3 * ux, y + 3 * uy, name_of(names, k), font, bold, ux < 0, shift, false),
                   name_of(names, k), cls, colour, font, bold ? " font-weight=\"bold\"" : "");
    }
  };
  auto direct = [](const std::vector<std::string>& names, std::size_t k) { return names[k]; };
  auto by_used = [&run](const std::vector<std::string>& names, std::size_t k) { return names[run.used[k]]; };

  for (int i = 0; i < run.n; ++i) {
    double x = X(sites[i].x), y = Y(sites[i].y);
    out += "<circle class=\"site\" cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"2.5\" fill=\"" + site_colour +
           "\"/>\n";
    text_element(labels, place_label(x, y, run.sites[i], site_font, false, false, site_font * 0.35, true), run.sites[i],
                 "label site", site_colour, site_font);
  }
  if (species_arrows) {
    arrow_set(species, run.species, "label species", species_colour, "species-head", species_font, false, direct);
  } else {
    for (int k = 0; k < run.p; ++k) {
      double x = X(species[k].x), y = Y(species[k].y);
      out += "<path class=\"species\" d=\"M" + num(x - 4) + "," + num(y) + " H" + num(x + 4) + " M" + num(x) + "," +
             num(y - 4) + " V" + num(y + 4) + "\" stroke=\"" + species_colour + "\" stroke-width=\"1.5\"/>\n";
      text_element(labels, place_label(x, y, run.species[k], species_font, false, false, species_font * 0.35, true),
                   run.species[k], "label species", species_colour, species_font, " font-style=\"italic\"");
    }
  }
  if (variables)
    arrow_set(arrows, run.variables, "label variable", variable_colour, "variable-head", variable_font, true, by_used);
  out += labels;

  // Titles.
  out += "<text class=\"title\" x=\"" + num(width / 2) + "\" y=\"34\" text-anchor=\"middle\" font-size=\"" +
         num(title_font) + "\" font-weight=\"bold\" fill=\"#000000\">" + xml_text(picture_title(run)) + "</text>\n";
  out += "<text class=\"axis-title\" x=\"" + num(mx) + "\" y=\"" + num(height - 36) +
         "\" text-anchor=\"middle\" font-size=\"" + num(axis_font) + "\" fill=\"#000000\">" +
         xml_text(axis_title(run, ax)) + "</text>\n";
  out += "<text class=\"axis-title\" transform=\"translate(24," + num(my) + ") rotate(-90)\" x=\"0\" y=\"0\"" +
         " text-anchor=\"middle\" font-size=\"" + num(axis_font) + "\" fill=\"#000000\">" +
         xml_text(axis_title(run, ay)) + "</text>\n";
  if (variables && multiplier != 1) {
    std::string note = "variable arrows x " + format_g(multiplier, 3);
    out += "<text class=\"note\" x=\"" + num(plot_right) + "\" y=\"" + num(height - 12) +
           "\" text-anchor=\"end\" font-size=\"" + num(tick_font) + "\" fill=\"" + variable_colour + "\">" +
           xml_text(note) + "</text>\n";
  }
  out += "</svg>\n";
  return out;
}
