// The pieces every figure of canordo-batch is written with: numbers in the SVG, text
// as XML, and the width of a text in the figures' font, from a fixed table so that the
// layout is the same on every machine whatever fonts it has.
#pragma once

#include <string>
#include <vector>

// The font family every figure names; text_width measures for it.
extern const char* const figure_font;

// Width of text in units of the font size, in figure_font (regular or bold), measured
// without kerning, which only narrows it. Characters beyond ASCII count as wide ones.
double text_width(const std::string& text, bool bold = false);
// Ascent and descent of figure_font, in units of the font size: the height of a text
// box as a browser measures it is their sum.
constexpr double font_ascent = 0.928, font_descent = 0.236;

// The text with the XML special characters written as entities, bytes that are not
// UTF-8 and control characters replaced by '?'.
std::string xml_text(const std::string& text);

// A coordinate in the SVG: two decimals.
std::string svg_number(double v);
// v with `digits` significant digits, as %g writes it.
std::string format_g(double v, int digits);
// The proportion part / whole as a percentage with `digits` significant digits; the
// division comes first, so that very large values do not overflow.
std::string percent_text(double part, double whole, int digits);

// A round step for the ticks of an axis: 1, 2 or 5 times a power of ten, giving about
// `count` ticks over range (1 for a range that is not a positive number).
double nice_step(double range, int count);
// The multiples of step from lo to hi (at most 100 of them), 0 written as 0.
std::vector<double> ticks_between(double lo, double hi, double step);
// A tick's value with the decimals its step needs; in powers of ten for steps of 1e5 or
// more and below 1e-4.
std::string tick_text(double v, double step);
