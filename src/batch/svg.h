// biplot.svg: two axes of the run drawn as ordination programs draw them, in one
// self-contained SVG with a viewBox. Sites are points with their names; species are
// arrows from the origin (RDA, PCA) or points (CA, CCA); the explanatory variables are
// arrows, all multiplied by one factor so that the longest reaches most of the way to
// the farthest score. Both axes have the same scale. Labels are kept inside the
// picture: a label that would run off the right edge is written to the left of its
// point, and every label is then moved, if need be, to lie inside.
#pragma once

#include <string>

#include "batch/run.h"

// The picture of axes a and b (from 1, counted over the analyses run, canonical axes
// first); both must exist.
std::string biplot_svg(const batch_run& run, int a, int b);

// Width of text in font-size units, an upper estimate for common sans-serif fonts.
double text_width_estimate(const std::string& text);

// The text with the XML special characters written as entities, bytes that are not
// UTF-8 and control characters replaced by '?'.
std::string xml_text(const std::string& text);
