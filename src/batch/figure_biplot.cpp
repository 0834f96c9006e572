// biplot.svg: sites, species, explanatory variables and level centroids on two axes, one
// scale on both. Each group other than the sites is multiplied by one factor (written in
// the legend) so that it spans a good part of the plot; the labels are placed so that
// they do not cover each other; the canvas is sized to what is drawn.
#include <algorithm>
#include <cmath>

#include "batch/figure.h"
#include "batch/figure_layout.h"
#include "batch/svg.h"

namespace {

// What each group looks like, in drawing order.
struct group_style {
  const char* id;       // the <g> id, and the legend's word
  const char* colour;
  const char* extra;    // more attributes of the labels
  double marker;        // radius of the point's marker
};
constexpr group_style site_style{"sites", palette::black, "", 1.8};
constexpr group_style centroid_style{"centroids", palette::green, " font-weight=\"bold\"", 3};
constexpr group_style species_style{"species", palette::vermillion, " font-style=\"italic\"", 3};
constexpr group_style variable_style{"variables", palette::blue, "", 2};

// The extent the points of a group reach from the origin (finite points only).
double reach(const figure_group& g) {
  double r = 0;
  for (const figure_point& q : g.points)
    if (std::isfinite(q.x) && std::isfinite(q.y)) r = std::max(r, std::sqrt(q.x * q.x + q.y * q.y));
  return r;
}

// f rounded down to two significant digits, so that the group stays within its reach.
double round_factor(double f) {
  const double unit = std::pow(10.0, std::floor(std::log10(f)) - 1);
  const double rounded = std::floor(f / unit) * unit;
  return rounded > 0 ? rounded : f;
}

// The factor of a group against the reference reach: points whose reach is already
// comparable (half to twice) keep theirs, so that groups in the same units (sites and
// species of CA and CCA) keep their relation; arrows and the others are brought to
// `fraction` of the reference.
double group_factor(const figure_group& g, double reference, double fraction, bool always) {
  const double r = reach(g);
  if (!(r > 0) || !(reference > 0)) return 1;
  if (!always && r >= 0.5 * reference && r <= 2 * reference) return 1;
  return round_factor(fraction * reference / r);
}

std::string text_at(double x, double y, const std::string& text, const char* anchor, const char* colour,
                    const std::string& extra = "") {
  std::string out = "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\"";
  if (anchor) out += std::string(" text-anchor=\"") + anchor + "\"";
  return out + " fill=\"" + colour + "\"" + extra + ">" + xml_text(text) + "</text>\n";
}

// One group, scaled, in the frame's units (y downwards, origin of the frame anywhere).
struct drawn_group {
  const figure_group* data;
  group_style style;
  double factor = 1;
  std::vector<double> x, y;  // scaled scores (data units)
  std::vector<bool> finite, labelled;
};

}  // namespace

std::string biplot_svg(const figure_data& d) {
  // The groups, scaled. The sites are the reference (factor 1), or the first group
  // drawn when there are none.
  std::vector<drawn_group> groups;
  for (auto [g, style] : {std::pair{&d.sites, site_style}, std::pair{&d.centroids, centroid_style},
                          std::pair{&d.species, species_style}, std::pair{&d.variables, variable_style}})
    if (!g->points.empty()) groups.push_back({g, style, 1, {}, {}, {}, {}});
  double reference = 0;
  const drawn_group* sites = nullptr;
  for (drawn_group& g : groups) {
    if (g.data == &d.sites) sites = &g;
    if (reference == 0) reference = reach(*g.data);
  }
  // Groups of points first; the variables' arrows then reach most of the way to the
  // farthest point drawn.
  double farthest = reference;
  for (drawn_group& g : groups) {
    if (&g == &groups.front() || g.data == &d.variables) continue;
    // Centroids are means of the sites: with the sites they share their scale.
    if (!(g.data == &d.centroids && sites)) g.factor = group_factor(*g.data, reference, 0.9, false);
    farthest = std::max(farthest, reach(*g.data) * g.factor);
  }
  for (drawn_group& g : groups)
    if (g.data == &d.variables && &g != &groups.front()) g.factor = group_factor(*g.data, farthest, 0.8, true);
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (drawn_group& g : groups) {
    const std::size_t n = g.data->points.size();
    g.x.resize(n), g.y.resize(n), g.finite.resize(n), g.labelled.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      g.x[k] = g.data->points[k].x * g.factor, g.y[k] = g.data->points[k].y * g.factor;
      g.finite[k] = std::isfinite(g.x[k]) && std::isfinite(g.y[k]);
      if (!g.finite[k]) continue;
      xmin = std::min(xmin, g.x[k]), xmax = std::max(xmax, g.x[k]);
      ymin = std::min(ymin, g.y[k]), ymax = std::max(ymax, g.y[k]);
    }
    // Which points have labels: all, none, or in a large group the farthest.
    std::vector<int> order;
    for (std::size_t k = 0; k < n; ++k)
      if (g.finite[k]) order.push_back(static_cast<int>(k));
    const bool all = d.labels == 1 || (d.labels == 0 && static_cast<int>(n) <= label_limit);
    if (d.labels != 2 && !all) {
      auto r2 = [&](int k) { return g.x[k] * g.x[k] + g.y[k] * g.y[k]; };
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return r2(a) > r2(b); });
      order.resize(std::min<std::size_t>(order.size(), labels_kept));
    }
    if (d.labels != 2)
      for (int k : order) g.labelled[k] = true;
  }
  double xr = xmax - xmin, yr = ymax - ymin;
  if (!(xr > 0)) xr = 1;
  if (!(yr > 0)) yr = 1;

  // The layout at a scale (units per data unit): markers, arrow tips and labels in
  // coordinates where the origin of the scores is at (0, 0), y downwards.
  struct layout {
    double s;
    std::vector<std::vector<label_place>> labels;
    box extent;
    label_placer placer;  // with every marker and label: where the legend may go
  };
  auto lay_out = [&](double s) {
    layout L{s, {}, {0, 0, 0, 0}, label_placer()};
    label_placer& placer = L.placer;
    auto grow = [&](const box& b) {
      L.extent = {std::min(L.extent.x0, b.x0), std::min(L.extent.y0, b.y0), std::max(L.extent.x1, b.x1),
                  std::max(L.extent.y1, b.y1)};
    };
    for (const drawn_group& g : groups)
      for (std::size_t k = 0; k < g.x.size(); ++k) {
        if (!g.finite[k]) continue;
        const double px = g.x[k] * s, py = -g.y[k] * s, r = g.data->arrows ? 3 : g.style.marker;
        const box b{px - r, py - r, px + r, py + r};
        placer.add_obstacle(b);
        grow(b);
        // The outer part of an arrow, its head most: labels keep off it where they can
        // (the white halo of a label keeps it readable over the rest).
        if (g.data->arrows)
          for (double t = 0.7; t < 0.95; t += 0.05) placer.add_obstacle({px * t - 1.5, py * t - 1.5, px * t + 1.5, py * t + 1.5});
      }
    placer.set_width(L.extent.x0, L.extent.x1);
    // Labels: the variables' first, then every other from the farthest from the origin
    // (in the plot's units), where there is most room, inwards.
    L.labels.resize(groups.size());
    struct labelled_point {
      std::size_t g;
      int k;
      bool first;
      double r2;
    };
    std::vector<labelled_point> order;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      const drawn_group& g = groups[gi];
      L.labels[gi].resize(g.x.size());
      for (std::size_t k = 0; k < g.x.size(); ++k)
        if (g.labelled[k])
          order.push_back({gi, static_cast<int>(k), g.data == &d.variables, g.x[k] * g.x[k] + g.y[k] * g.y[k]});
    }
    std::stable_sort(order.begin(), order.end(), [](const labelled_point& a, const labelled_point& b) {
      return a.first != b.first ? a.first : a.r2 > b.r2;
    });
    for (const labelled_point& o : order) {
      const drawn_group& g = groups[o.g];
      const int k = o.k;
      label_request q{g.x[k] * s, -g.y[k] * s, g.data->arrows ? 2.0 : g.style.marker,
                      label_width(g.data->points[k].name), label_height()};
      const double length = std::sqrt(q.px * q.px + q.py * q.py);
      if (g.data->arrows && length > 0) q.arrow = true, q.ux = q.px / length, q.uy = q.py / length;
      L.labels[o.g][k] = placer.place(q);
      grow(L.labels[o.g][k].b);
    }
    return L;
  };

  // The scale: the larger side of the scores about 300 units at first, then as large as
  // the widest canvas allows with the labels (which stick out by about the same whatever
  // the scale), the points at most 500 units high. The largest layout that fits is kept;
  // labels too long for any width leave the one that came nearest, and the canvas is
  // then wider.
  const double side_margins = 64;  // left (ticks, axis title) and right of the frame, about
  const double most = 500 / yr;
  layout L = lay_out(std::min(300 / std::max(xr, yr), most));
  auto canvas_width = [&](const layout& l) { return l.extent.x1 - l.extent.x0 + 16 + side_margins; };
  layout best = L;
  bool fits = canvas_width(L) <= widest_canvas;
  for (int k = 0; k < 6; ++k) {
    const double points = xr * L.s, overhang = canvas_width(L) - points;
    const double room = widest_canvas - 2 - overhang;
    if (room < 0.5 * points) break;
    const double next = std::min(L.s * room / points, most);
    if (std::fabs(next / L.s - 1) < 0.02) break;
    L = lay_out(next);
    if (canvas_width(L) <= widest_canvas && (!fits || L.s > best.s)) best = L, fits = true;
    else if (!fits) best = L;
  }
  // Labels crowded at one scale may find room at a larger one: scan down from the
  // scale at which the points alone fill the width, keeping the first that fits if it
  // is larger.
  const double top_scale = std::min((widest_canvas - side_margins) / xr, most);
  for (double t = top_scale, k = 0; k < 12 && t > best.s * 1.01; t *= 0.9, ++k) {
    layout trial = lay_out(t);
    if (canvas_width(trial) <= widest_canvas) {
      best = trial;
      break;
    }
  }
  L = best;
  const double s = L.s;

  // The frame: what is drawn and a little room, at least wide and high enough for the
  // axis titles; a vertical title longer than the drawing is high goes on two lines,
  // the axis's name and then its eigenvalue.
  const double pad = 8;
  const std::string x_title = d.x_title;
  std::vector<std::string> y_title{d.y_title};
  box frame{L.extent.x0 - pad, L.extent.y0 - pad, L.extent.x1 + pad, L.extent.y1 + pad};
  auto widen = [](double& lo, double& hi, double least) {
    if (hi - lo >= least) return;
    const double more = (least - (hi - lo)) / 2;
    lo -= more, hi += more;
  };
  widen(frame.x0, frame.x1, std::max(200.0, label_width(x_title) + 10));
  const std::string::size_type split = d.y_title.find(" (");
  if (label_width(d.y_title) + 10 > std::max(120.0, frame.y1 - frame.y0) && split != std::string::npos)
    y_title = {d.y_title.substr(0, split), d.y_title.substr(split + 1)};
  double y_title_width = 0;
  for (const std::string& t : y_title) y_title_width = std::max(y_title_width, label_width(t));
  widen(frame.y0, frame.y1, std::max(120.0, y_title_width + 10));

  // Ticks in the units of the scores (of the sites), on the left and bottom sides.
  const double step = nice_step(std::max(frame.x1 - frame.x0, frame.y1 - frame.y0) / s, 5);
  const std::vector<double> xticks = ticks_between(frame.x0 / s, frame.x1 / s, step);
  const std::vector<double> yticks = ticks_between(-frame.y1 / s, -frame.y0 / s, step);
  double tick_width = 0;
  for (double t : yticks) tick_width = std::max(tick_width, label_width(tick_text(t, step)));

  // The legend: one entry a group, in a corner of the frame where it covers nothing, or
  // else in rows under the title.
  struct entry {
    const drawn_group* g;
    std::string text;
  };
  std::vector<entry> entries;
  for (const drawn_group& g : groups) {
    std::string text = g.style.id;
    if (g.data == &d.sites && !d.site_scores.empty()) text += " (" + d.site_scores + ")";
    if (g.factor != 1) text += " \xC3\x97 " + format_g(g.factor, 2);
    entries.push_back({&g, text});
  }

  const double row_h = label_height() + 3;
  double inside_w = 0;
  for (const entry& e : entries) inside_w = std::max(inside_w, 16 + label_width(e.text));
  inside_w += 12;
  const double inside_h = entries.size() * row_h + 6;
  bool inside = false;
  box legend_box{0, 0, 0, 0};
  if (inside_w + 6 <= frame.x1 - frame.x0)
    for (auto [right_side, bottom_side] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true},
                                           std::pair{false, true}}) {
      const double x0 = right_side ? frame.x1 - 3 - inside_w : frame.x0 + 3;
      const double y0 = bottom_side ? frame.y1 - 3 - inside_h : frame.y0 + 3;
      const box b{x0, y0, x0 + inside_w, y0 + inside_h};
      if (L.placer.is_free(b)) {
        inside = true, legend_box = b;
        break;
      }
    }

  const double left = 4 + y_title.size() * label_height() + 4 + tick_width + 6, right = 10;
  const double frame_w = frame.x1 - frame.x0, frame_h = frame.y1 - frame.y0;
  const double width = left + frame_w + right;
  // Legend rows within the width.
  std::vector<std::vector<std::pair<const entry*, double>>> rows;
  double row_x = 0;
  for (const entry& e : entries) {
    if (inside) break;
    const double w = 16 + label_width(e.text) + 14;
    if (rows.empty() || (row_x > 0 && row_x + w > width - 8)) rows.emplace_back(), row_x = 0;
    rows.back().push_back({&e, row_x});
    row_x += w;
  }
  const double title_y = 4 + font_ascent * title_size;
  const double legend_top = title_y + font_descent * title_size + 4;
  const double top = legend_top + rows.size() * row_h + 4;
  const double bottom = 4 + label_height() + 4 + label_height() + 4;
  const double height = top + frame_h + bottom;
  // Frame coordinates to the canvas's.
  const double ox = left - frame.x0, oy = top - frame.y0;
  auto X = [&](double x) { return ox + x * s; };
  auto Y = [&](double y) { return oy - y * s; };

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + svg_number(width) + " " + svg_number(height) +
         "\" width=\"" + svg_number(width) + "\" height=\"" + svg_number(height) + "\" font-family=\"" +
         figure_font + "\" font-size=\"" + svg_number(text_size) + "\">\n";
  out += "<title>" + xml_text(d.title) + "</title>\n<defs>\n";
  for (const drawn_group& g : groups)
    if (g.data->arrows)
      out += std::string("<marker id=\"") + g.style.id +
             "-head\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" markerHeight=\"6\" "
             "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" + g.style.colour + "\"/></marker>\n";
  out += "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<rect id=\"frame\" x=\"" + svg_number(left) + "\" y=\"" + svg_number(top) + "\" width=\"" +
         svg_number(frame_w) + "\" height=\"" + svg_number(frame_h) + "\" fill=\"none\" stroke=\"#444444\"/>\n";

  // Ticks, and the lines through the origin.
  out += "<g id=\"axes\" fill=\"#444444\">\n";
  const double frame_bottom = top + frame_h;
  for (double t : xticks) {
    const double x = X(t);
    out += "<line x1=\"" + svg_number(x) + "\" y1=\"" + svg_number(frame_bottom) + "\" x2=\"" + svg_number(x) +
           "\" y2=\"" + svg_number(frame_bottom + 4) + "\" stroke=\"#444444\"/>\n";
    out += text_at(x, frame_bottom + 4 + font_ascent * text_size, tick_text(t, step), "middle", "#444444");
  }
  for (double t : yticks) {
    const double y = Y(t);
    out += "<line x1=\"" + svg_number(left - 4) + "\" y1=\"" + svg_number(y) + "\" x2=\"" + svg_number(left) +
           "\" y2=\"" + svg_number(y) + "\" stroke=\"#444444\"/>\n";
    out += text_at(left - 6, y + 0.35 * text_size, tick_text(t, step), "end", "#444444");
  }
  out += "<line x1=\"" + svg_number(left) + "\" y1=\"" + svg_number(Y(0)) + "\" x2=\"" + svg_number(left + frame_w) +
         "\" y2=\"" + svg_number(Y(0)) + "\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";
  out += "<line x1=\"" + svg_number(X(0)) + "\" y1=\"" + svg_number(top) + "\" x2=\"" + svg_number(X(0)) +
         "\" y2=\"" + svg_number(frame_bottom) + "\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";
  out += text_at(left + frame_w / 2, height - 4 - font_descent * text_size, x_title, "middle", palette::black,
                 " class=\"axis-title\"");
  for (std::size_t k = 0; k < y_title.size(); ++k)
    out += "<text class=\"axis-title\" transform=\"translate(" +
           svg_number(4 + font_ascent * text_size + k * label_height()) + "," + svg_number(top + frame_h / 2) +
           ") rotate(-90)\" x=\"0\" y=\"0\" text-anchor=\"middle\" fill=\"" + palette::black + "\">" +
           xml_text(y_title[k]) + "</text>\n";
  out += "</g>\n";

  // The markers of every group, then every label over them.
  auto marker = [&](const drawn_group& g, double x, double y) {
    const std::string cx = svg_number(x), cy = svg_number(y);
    if (g.data->arrows)
      return "<line x1=\"" + svg_number(X(0)) + "\" y1=\"" + svg_number(Y(0)) + "\" x2=\"" + cx + "\" y2=\"" + cy +
             "\" stroke=\"" + g.style.colour + "\" stroke-width=\"1.2\" marker-end=\"url(#" + g.style.id +
             "-head)\"/>\n";
    const double r = g.style.marker;
    if (g.data == &d.species)
      return "<path d=\"M" + svg_number(x - r) + "," + cy + "H" + svg_number(x + r) + "M" + cx + "," +
             svg_number(y - r) + "V" + svg_number(y + r) + "\" stroke=\"" + g.style.colour +
             "\" stroke-width=\"1.3\"/>\n";
    if (g.data == &d.centroids)
      return "<rect x=\"" + svg_number(x - r) + "\" y=\"" + svg_number(y - r) + "\" width=\"" + svg_number(2 * r) +
             "\" height=\"" + svg_number(2 * r) + "\" fill=\"" + g.style.colour + "\"/>\n";
    return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"" + svg_number(r) + "\" fill=\"" + g.style.colour +
           "\"/>\n";
  };
  for (const drawn_group& g : groups) {
    // A large group's markers are smaller and let those below show through.
    const bool many = g.x.size() > static_cast<std::size_t>(label_limit) && !g.data->arrows;
    out += std::string("<g id=\"") + g.style.id + "\"" + (many ? " opacity=\"0.6\"" : "") + ">\n";
    for (std::size_t k = 0; k < g.x.size(); ++k)
      if (g.finite[k]) out += marker(g, X(g.x[k]), Y(g.y[k]));
    out += "</g>\n";
  }
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const drawn_group& g = groups[gi];
    // A white halo keeps each label readable over lines and markers.
    out += std::string("<g id=\"") + g.style.id + "-labels\" fill=\"" + g.style.colour +
           "\" stroke=\"white\" stroke-width=\"2.5\" stroke-linejoin=\"round\" paint-order=\"stroke\">\n";
    for (std::size_t k = 0; k < g.x.size(); ++k) {
      if (!g.labelled[k]) continue;
      const label_place& p = L.labels[gi][k];
      const double bx0 = ox + p.b.x0, by0 = oy + p.b.y0, bx1 = ox + p.b.x1, by1 = oy + p.b.y1;
      if (p.leader) {
        // From the point to the nearest point of the label's box.
        const double px = X(g.x[k]), py = Y(g.y[k]);
        const double qx = std::clamp(px, bx0, bx1), qy = std::clamp(py, by0, by1);
        out += "<line x1=\"" + svg_number(px) + "\" y1=\"" + svg_number(py) + "\" x2=\"" + svg_number(qx) +
               "\" y2=\"" + svg_number(qy) + "\" stroke=\"" + g.style.colour +
               "\" stroke-width=\"0.6\" stroke-opacity=\"0.7\"/>\n";
      }
      out += "<text x=\"" + svg_number(bx0) + "\" y=\"" + svg_number(by0 + font_ascent * text_size) + "\"" +
             g.style.extra + ">" + xml_text(g.data->points[k].name) + "</text>\n";
    }
    out += "</g>\n";
  }

  // Title and legend.
  out += text_at(width / 2, title_y, d.title, "middle", palette::black,
                 " class=\"title\" font-size=\"" + svg_number(title_size) + "\" font-weight=\"bold\"");
  out += "<g id=\"legend\">\n";
  auto legend_entry = [&](const entry& e, double x, double yc) {
    const drawn_group& g = *e.g;
    if (g.data->arrows)
      out += "<line x1=\"" + svg_number(x) + "\" y1=\"" + svg_number(yc) + "\" x2=\"" + svg_number(x + 12) +
             "\" y2=\"" + svg_number(yc) + "\" stroke=\"" + g.style.colour + "\" stroke-width=\"1.2\" marker-end=\"url(#" +
             g.style.id + "-head)\"/>\n";
    else
      out += marker(g, x + 6, yc);
    out += text_at(x + 16, yc + 0.35 * text_size, e.text, nullptr, g.style.colour);
  };
  if (inside) {
    out += "<rect x=\"" + svg_number(ox + legend_box.x0) + "\" y=\"" + svg_number(oy + legend_box.y0) +
           "\" width=\"" + svg_number(inside_w) + "\" height=\"" + svg_number(inside_h) +
           "\" fill=\"white\" stroke=\"#bbbbbb\"/>\n";
    for (std::size_t k = 0; k < entries.size(); ++k)
      legend_entry(entries[k], ox + legend_box.x0 + 6, oy + legend_box.y0 + 3 + (k + 0.5) * row_h);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double row_w = 0;
    for (const auto& [e, x] : rows[r]) row_w = x + 16 + label_width(e->text);
    const double x0 = (width - row_w) / 2, yc = legend_top + r * row_h + row_h / 2;
    for (const auto& [e, x] : rows[r]) legend_entry(*e, x0 + x, yc);
  }
  out += "</g>\n</svg>\n";
  return out;
}
