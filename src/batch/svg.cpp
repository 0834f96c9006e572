/*
 * Turns numbers and text into the strings an SVG figure is written with, and measures text by
 * summing fixed advance widths. The functions share no state beyond the two constant width tables.
 * An axis is made in three calls: nice_step picks a step, ticks_between lists its multiples, and
 * tick_text writes each one. The same step must reach the last two, since the number of decimals
 * comes from it.
 */
#include "batch/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The extern declaration in the header gives this const pointer external linkage; without that
// include it would be local to this unit.
const char* const figure_font = "DejaVu Sans, Verdana, sans-serif";

namespace {

// Advance widths of DejaVu Sans, in thousandths of the font size, for the characters 32
// (space) to 126, regular and bold.
constexpr short regular_widths[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, 636, 636, 636, 636,
    636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632, 575, 775,
    752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390,
    337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
// Indexed like the regular table, by character code less 32: 'A' (65) is entry 33, 774 here and
// 684 in regular.
constexpr short bold_widths[95] = {
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365, 696, 696, 696, 696,
    696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 580, 1000, 774, 762, 734, 830, 683, 683, 821,
    837, 372, 372, 775, 637, 995, 837, 850, 733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457,
    365, 457, 838, 500, 500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343, 1042, 712, 687,
    716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};

}  // namespace

// Sums whole thousandths and divides once at the end, so no rounding builds up: regular "AB" is
// 684 + 686 = 1370, or 1.37.
double text_width(const std::string& text, bool bold) {
  const short* widths = bold ? bold_widths : regular_widths;
  long w = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    // These bytes lie outside the tables. A continuation byte (0x80 to 0xBF) adds nothing, so a
    // sequence counts once, at its lead byte: a two-byte letter is 0.78.
    if (c >= 0x80) {
      // The lead byte of a sequence: accented Latin letters (two bytes) are about as wide
      // as capitals; other scripts and symbols a full em.
      if (c >= 0xE0) w += 1000;
      else if (c >= 0xC0) w += 780;
      continue;
    }
    w += c >= 32 && c < 127 ? widths[c - 32] : 1000;  // a control byte is written as '?' or a tab
  }
  return static_cast<double>(w) / 1000;
}

// Walks the bytes with k at the start of a character. Well-formed sequences skip the entity tests,
// which concern ASCII only.
std::string xml_text(const std::string& text) {
  std::string out;
  std::size_t k = 0;
  while (k < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    // A well-formed UTF-8 sequence is copied whole; a stray byte becomes '?'.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // extra is the number of continuation bytes the lead byte announces, 0 for ASCII and -1 for a
    // byte that cannot lead.
    if (extra > 0) {
      bool ok = true;
      for (int e = 1; ok && e <= extra; ++e)
        ok = k + e < text.size() && (static_cast<unsigned char>(text[k + e]) & 0xC0) == 0x80;
      if (ok) {
        out.append(text, k, static_cast<std::size_t>(extra) + 1);
        k += static_cast<std::size_t>(extra) + 1;
        continue;
      }
      // Only the lead byte of a broken sequence is replaced. The bytes after it are examined
      // afresh, so 0xC3 followed by 'A' gives "?A".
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

// Small negative values round to "-0.00", which is written without its sign: -0.001 gives "0.00".
std::string svg_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  if (s == "-0.00") s = "0.00";
  return s;
}

std::string format_g(double v, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// whole must not be 0, or the text reads inf or nan. With 3 digits, 1 of 3 gives "33.3%".
std::string percent_text(double part, double whole, int digits) {
  return format_g(part / whole * 100, digits) + "%";
}

// Rounds the raw step up, never down: range 7.3 with count 5 gives raw 1.46 and power 1, so the
// step is 2.
double nice_step(double range, int count) {
  const double raw = range / count;
  // Written as a negation so that NaN is caught too; a count of 0 with a positive range gives
  // infinity and also ends here.
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (f * power >= raw) return f * power;
  // Reached when raw is above 5 times its power of ten: 0.07 has power 0.01 and gives 0.1.
  return 10 * power;
}

std::vector<double> ticks_between(double lo, double hi, double step) {
  std::vector<double> ticks;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  // Each tick is k * step, not a running sum, so errors do not accumulate. The tolerance keeps a
  // last tick that rounding puts just above hi: 3 * 0.1 exceeds 0.3 slightly but is kept. Testing
  // k == 0 also turns a negative zero from ceil into 0.
  for (double k = std::ceil(lo / step); k * step <= hi * (1 + 1e-12) + step * 1e-9 && ticks.size() < 100; ++k)
    ticks.push_back(k == 0 ? 0 : k * step);
  return ticks;
}

std::string tick_text(double v, double step) {
  // A value tiny beside the step is what rounding leaves of zero.
  if (v == 0 || std::fabs(v) < step * 1e-9) return "0";
  char buf[48];
  if (step >= 1e5 || step < 1e-4) {
    // Digits down to the step's leading one: 1200000 with step 200000 has 6 - 5 + 1 = 2, giving
    // "1.2e+06". The clamp covers values smaller than the step.
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(v))) - std::floor(std::log10(step))) + 1;
    std::snprintf(buf, sizeof buf, "%.*g", std::clamp(digits, 1, 15), v);
    return buf;
  }
  // Step 0.5 gives 1 decimal, 0.02 gives 2, and 20 gives none. The 1e-9 keeps a logarithm that
  // falls just short of a whole number from adding a decimal.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find_first_not_of("-0.") == std::string::npos) s = "0";  // no "-0.0"
  return s;
}
