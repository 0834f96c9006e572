/*
 * Finds free positions for text labels by trying a fixed, ordered list of boxes around each point.
 * place() builds that list nearest ring first, then goes through it in up to four passes, each
 * less strict than the one before, and files the box it settles on so that later calls avoid it.
 * Obstacles and labels sit in two separate grids, whose cells only narrow down which boxes to
 * compare; exact rectangle tests decide. A placed label never moves, so obstacles must be added
 * before the labels that should avoid them.
 */
#include "batch/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "batch/svg.h"

// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x =
// 10 and one starting there are both fine.
bool overlap(const box& a, const box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

double label_width(const std::string& text, double size) { return text_width(text) * size; }
double label_height(double size) { return (font_ascent + font_descent) * size; }

namespace {

// Two distant cells may get the same key. That only adds boxes to compare, because callers test
// the real rectangles afterwards.
long long cell_key(long long i, long long j) { return i * 4000037LL + j; }

template <class F>
void each_cell(const box& b, double cell, F f) {
  // floor, not a plain cast, keeps negative coordinates in their own cells: with cell 24, x from
  // -5 to 30 covers cells -1, 0 and 1.
  const long long i0 = static_cast<long long>(std::floor(b.x0 / cell)), i1 = static_cast<long long>(std::floor(b.x1 / cell));
  const long long j0 = static_cast<long long>(std::floor(b.y0 / cell)), j1 = static_cast<long long>(std::floor(b.y1 / cell));
  for (long long i = i0; i <= i1; ++i)
    for (long long j = j0; j <= j1; ++j) f(cell_key(i, j));
}

// Eight directions between the four sides and the four corners.
constexpr std::pair<double, double> directions[8] = {{0.9239, -0.3827}, {0.9239, 0.3827}, {-0.9239, -0.3827},
                                                     {-0.9239, 0.3827}, {0.3827, -0.9239}, {0.3827, 0.9239},
                                                     {-0.3827, -0.9239}, {-0.3827, 0.9239}};

double shared_area(const box& a, const box& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  // Both signs are tested because two negative extents would multiply to a positive area.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

void label_placer::grid::add(const box& b) {
  // Cells hold indexes, which stay valid when boxes grows and moves its elements.
  const int k = static_cast<int>(boxes.size());
  boxes.push_back(b);
  each_cell(b, cell, [&](long long key) { cells[key].push_back(k); });
}

bool label_placer::grid::hits(const box& b) const {
  bool hit = false;
  each_cell(b, cell, [&](long long key) {
    // each_cell cannot be stopped early, so once a hit is found the remaining cells return at
    // once.
    if (hit) return;
    auto it = cells.find(key);
    if (it == cells.end()) return;
    for (int k : it->second)
      if (overlap(b, boxes[k])) {
        hit = true;
        return;
      }
  });
  return hit;
}

double label_placer::grid::overlap_area(const box& b) const {
  std::vector<int> seen;
  each_cell(b, cell, [&](long long key) {
    auto it = cells.find(key);
    if (it != cells.end()) seen.insert(seen.end(), it->second.begin(), it->second.end());
  });
  // A box that shares several cells with b is listed once per cell; without removing the repeats
  // its area would be summed several times.
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  double area = 0;
  for (int k : seen) area += shared_area(b, boxes[k]);
  return area;
}

void label_placer::add_obstacle(const box& b) { obstacles_.add(b); }

bool label_placer::is_free(const box& b) const { return !labels_.hits(b) && !obstacles_.hits(b); }

namespace {

// Candidates ring by ring: beyond an arrow's tip first, then right, left, above, below
// and the four corners of the point; from the third ring on, eight directions more.
std::vector<label_place> candidates_of(const label_request& r, int rings) {
  const double step = 0.5 * r.h;
  std::vector<label_place> candidates;
  for (int k = 0; k < rings; ++k) {
    const double d = r.r + 2 + k * step, c = d * 0.7071;
    auto add = [&](double x0, double y0) {
      candidates.push_back({{x0, y0, x0 + r.w, y0 + r.h}, k >= 2, false});
    };
    if (r.arrow) {
      // Half the box's extent along the arrow is added, so that its near side clears the tip:
      // pointing right with w = 40 and d = 5, reach is 25 and the box starts 5 from the tip.
      const double reach = d + std::fabs(r.ux) * r.w / 2 + std::fabs(r.uy) * r.h / 2;
      add(r.px + r.ux * reach - r.w / 2, r.py + r.uy * reach - r.h / 2);
    }
    add(r.px + d, r.py - r.h / 2);
    add(r.px - d - r.w, r.py - r.h / 2);
    add(r.px - r.w / 2, r.py - d - r.h);
    add(r.px - r.w / 2, r.py + d);
    add(r.px + c, r.py - c - r.h);
    add(r.px + c, r.py + c);
    add(r.px - c - r.w, r.py - c - r.h);
    add(r.px - c - r.w, r.py + c);
    // Farther out, eight more directions between those.
    if (k < 2) continue;
    for (const auto& [cx, cy] : directions) {
      // The box's side or corner nearest the point at distance d in that direction.
      const double bx = r.px + cx * d, by = r.py + cy * d;
      add(cx >= 0 ? bx : bx - r.w, cy >= 0 ? by : by - r.h);
    }
  }
  return candidates;
}

constexpr double pad = 1;  // labels keep this far apart
box padded(const box& b) { return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad}; }

}  // namespace

label_place label_placer::place(const label_request& r) {
  const std::vector<label_place> candidates = candidates_of(r, 24);
  const label_place* chosen = nullptr;
  constexpr std::size_t near = 4 * 9;  // the candidates of the first four rings, about
  for (std::size_t k = 0; k < candidates.size() && k < near && !chosen; ++k) {
    const label_place& c = candidates[k];
    // Only the label test is padded, so a label may touch a marker but not another label. Without
    // set_width the limits are so wide that they exclude nothing.
    if (c.b.x0 >= x0_ && c.b.x1 <= x1_ && !labels_.hits(padded(c.b)) && !obstacles_.hits(c.b)) chosen = &c;
  }
  for (std::size_t k = 0; k < candidates.size() && !chosen; ++k) {
    const label_place& c = candidates[k];
    if (!labels_.hits(padded(c.b)) && !obstacles_.hits(c.b)) chosen = &c;
  }
  if (!chosen)
    for (const label_place& c : candidates)
      if (!labels_.hits(padded(c.b))) {
        chosen = &c;
        break;
      }
  label_place result;
  if (chosen) {
    result = *chosen;
  } else {
    double least = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const double a = labels_.overlap_area(candidates[k].b);
      // The strict comparison keeps the earlier, nearer candidate when areas are equal.
      if (k == 0 || a < least) least = a, result = candidates[k];
    }
    result.crowded = true;
  }
  // Filed without padding: the gap is added when querying, so it is counted once.
  labels_.add(result.b);
  return result;
}
