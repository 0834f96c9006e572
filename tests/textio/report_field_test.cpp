// The report's own writer of decimal fields of width 10 with 5 decimals (used for every
// matrix row and record) against the general decimal field built on std::to_chars:
// the same ten characters for every value tried.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "textio/format.h"

namespace {

std::string fast_field(double v) {
  std::string s;
  append_f10_5(s, v);
  return s;
}

void expect_same(double v, int& failures) {
  const std::string want = decimal_field(v, 10, 5);
  const std::string got = fast_field(v);
  if (got != want && ++failures <= 10) ADD_FAILURE() << "value " << v << ": \"" << got << "\" instead of \"" << want << "\"";
}

TEST(report_field, same_text_as_the_general_decimal_field) {
  int failures = 0;
  // Exact halves of the fifth decimal: odd multiples of 1/64 have v 10^5 = k + 0.5.
  for (long t = -640001; t <= 6400001; t += 2) expect_same(t / 64.0, failures);
  // Every binade from the subnormals up to the overflow of the field, both signs.
  std::mt19937_64 gen(20261222);
  for (int e = -1080; e <= 20; ++e)
    for (int k = 0; k < 4000; ++k) {
      const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(gen() >> 11), -53), e);
      expect_same(v, failures);
      expect_same(-v, failures);
    }
  // The neighbours of every rounding and width boundary.
  for (double b : {0.000005, 0.000015, 0.5, 9999.999995, 9999.99999, 10000.0, 99999.999995,
                   1e5, 999.999995, 1000.0, 0.0, 1e-300, 4.9e-324}) {
    double up = b, down = b;
    for (int k = 0; k < 64; ++k) {
      expect_same(up, failures);
      expect_same(-up, failures);
      expect_same(down, failures);
      expect_same(-down, failures);
      up = std::nextafter(up, 1e300);
      down = std::nextafter(down, -1e300);
    }
  }
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::max(), -0.0})
    expect_same(v, failures);
  EXPECT_EQ(failures, 0);
}

}  // namespace
