// The choices of an analysis from the numbers the console's menus give them, so that a
// table of cases numbers them as a transcript does.
#pragma once

#include "analysis/settings.h"

inline ordination_method method_no(int k) { return static_cast<ordination_method>(k); }
inline eigen_route route_no(int k) { return static_cast<eigen_route>(k); }
inline analyses_wanted compute_no(int k) { return static_cast<analyses_wanted>(k); }
inline scaling_type scaling_no(int k) { return static_cast<scaling_type>(k); }
inline axis_kind kind_no(int k) { return static_cast<axis_kind>(k); }
