// The layout rules shared by the figures, and the placement of the biplot's labels.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// One font-size rule: every text is `text_size` units high, but the titles
// (`title_size`); the canvas is never wider than `widest_canvas`, so that printed 8 cm
// (226.8 pt) wide every text is at least 6 pt high.
constexpr double text_size = 12, title_size = 14;
constexpr double widest_canvas = 450;  // 12 * 226.8 / 6 = 453.6

// Okabe and Ito's colour-blind-safe palette (2008), the colours the figures use.
namespace palette {
constexpr const char* black = "#000000";
constexpr const char* orange = "#E69F00";
constexpr const char* sky_blue = "#56B4E9";
constexpr const char* green = "#009E73";
constexpr const char* blue = "#0072B2";
constexpr const char* vermillion = "#D55E00";
constexpr const char* purple = "#CC79A7";
}  // namespace palette

struct box {
  double x0, y0, x1, y1;  // left, top, right, bottom; y grows downwards
  double area() const { return (x1 - x0) * (y1 - y0); }
};
bool overlap(const box& a, const box& b);

// The size of a label's box: its width in the figures' font and its ascent plus descent.
double label_width(const std::string& text, double size = text_size);
double label_height(double size = text_size);

// A label to place beside its point (px, py), whose marker has radius r. An arrow's label
// (ux, uy: the arrow's direction, unit length, y downwards) goes beyond its tip first.
struct label_request {
  double px, py, r;
  double w, h;
  bool arrow = false;
  double ux = 0, uy = 0;
};
struct label_place {
  box b;
  bool leader = false;  // far from its point: drawn with a line to it
  bool crowded = false; // no free place: put where it overlaps least
};

// Places labels one after another, each at the first of its candidate places (beside
// the point, then in rings farther out) that overlaps no label placed before it, no
// marker and no other obstacle, those within the drawing's width first among the near
// rings; failing that, the first that overlaps no label; failing that, the one that
// overlaps the labels least. Deterministic: the result depends on the order of the
// requests and obstacles only.
class label_placer {
 public:
  explicit label_placer(double cell = 24) : obstacles_{cell, {}, {}}, labels_{cell, {}, {}} {}
  void add_obstacle(const box& b);  // a marker or a tip: labels keep off it
  // The drawing's width, from x0 to x1: a near place within it is preferred to one that
  // would widen the drawing.
  void set_width(double x0, double x1) { x0_ = x0, x1_ = x1; }
  label_place place(const label_request& r);
  // Whether b overlaps no label placed and no obstacle.
  bool is_free(const box& b) const;

 private:
  // Boxes filed by the cells of a square grid that they cover, for quick lookups.
  struct grid {
    double cell;
    std::vector<box> boxes;
    std::unordered_map<long long, std::vector<int>> cells;
    void add(const box& b);
    bool hits(const box& b) const;
    double overlap_area(const box& b) const;
  };
  grid obstacles_, labels_;
  double x0_ = -1e300, x1_ = 1e300;
};
