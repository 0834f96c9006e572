// Helpers of the eigenanalysis tests: the arrays eigen works in at the unit tests'
// capacity, a call of eigen and of its report caught in a scratch file, and an
// independent symmetric eigensolver (cyclic Jacobi) to check the results against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/eigen.h"
#include "console/run.h"
#include "report/eigen_report.h"
#include "support/menu_numbers.h"
#include "support/test_support.h"
#include "textio/channels.h"
#include "textio/sink.h"

namespace eigen_checks {

// The leading dimension of every matrix: the capacity of the unit tests' build.
constexpr int ld = 100;
// The report channel when the report goes to a file.
constexpr int report_channel = 7;

// The analysed n x p matrix D and every array eigen writes, zero-filled.
struct analysed {
  int n, p;
  std::vector<double> d, eigval, sqrtval, u, ul, offdiag, z, work;
  std::vector<int> order;
  int naxes = 0;
  double eigsum = -1.0;
  std::string report;  // what eigen wrote to the report channel

  analysed(int rows, int cols)
      : n(rows),
        p(cols),
        d(ld * ld),
        eigval(ld),
        sqrtval(ld),
        u(ld * ld),
        ul(ld * ld),
        offdiag(ld),
        z(ld * ld),
        work(ld),
        order(ld) {}
  double& D(int i, int j) { return d[(j - 1) * ld + (i - 1)]; }
  double D(int i, int j) const { return d[(j - 1) * ld + (i - 1)]; }
  double U(int i, int j) const { return u[(j - 1) * ld + (i - 1)]; }
  double val(int i) const { return eigval[i - 1]; }
  int nmin() const { return std::min(n, p); }
};

// The options of one call of eigen.
struct call {
  int method = 1;     // 1 RDA/PCA, 2 CCA/CA
  int kind = 2;       // 1 canonical, 2 non-canonical
  int eigmethod = 1;  // 1 Householder, 2 SVD
  int naxes = 0;      // the count on entry
  double total = 1.0;
  int lang = 2;
};

// A scratch file name that no other test uses, also when tests run in parallel. It
// is kept short: a channel takes at most 79 characters of a file name.
inline std::string scratch_for(const std::string& what) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::size_t h =
      std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
  char name[64];
  std::snprintf(name, sizeof name, "eig_%016zx_%s", h, what.c_str());
  return scratch_path(name);
}

// The channels, set up once per test process as the program does at its start.
inline void ensure_channels() {
  static bool done = false;
  if (!done) channels_init();
  done = true;
}

// Calls eigen on a with the report going to channel 7, connected to a fresh scratch
// file, and keeps what it wrote in a.report.
inline void run_eigen(analysed& a, const call& c) {
  ensure_channels();
  const std::string path = scratch_for("report");
  ASSERT_LE(path.size(), 79u) << path;
  std::remove(path.c_str());
  open_by_name(report_channel, path);
  release_report();
  a.naxes = c.naxes;
  int positive = 0;
  const fault f = eigen(a.n, a.p, route_no(c.eigmethod), method_no(c.method), eigen_threshold::fixed, a.order.data(), a.naxes, positive,
                        a.d.data(), ld, a.eigval.data(), a.sqrtval.data(), a.u.data(), ld,
                        a.ul.data(), ld, a.offdiag.data(), a.z.data(), ld, a.work.data(),
                        a.eigsum, kernel_failures::through_policy);
  if (f) stop_on_fault(report_channel, c.lang, f);
  channel_sink report(report_channel);
  eigen_report(report, c.lang, method_no(c.method), kind_no(c.kind), positive, a.naxes, a.eigval.data(),
               a.work.data(), c.total, a.eigsum);
  close_channel(report_channel);
  a.report = read_file(path);
}

// A dense symmetric matrix for the independent solver.
struct symmetric {
  int n;
  std::vector<double> a;
  explicit symmetric(int order) : n(order), a(static_cast<std::size_t>(order) * order, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(j - 1) * n + (i - 1)]; }
};

// The smaller cross-product of D: D'D (p x p) when n >= p, DD' (n x n) otherwise,
// accumulated in long double.
inline symmetric smaller_cross_product(const analysed& a) {
  const bool wide = a.n < a.p;
  const int k = wide ? a.n : a.p;
  const int inner = wide ? a.p : a.n;
  symmetric c(k);
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) {
      long double s = 0;
      for (int r = 1; r <= inner; ++r)
        s += wide ? static_cast<long double>(a.D(i, r)) * a.D(j, r)
                  : static_cast<long double>(a.D(r, i)) * a.D(r, j);
      c(i, j) = static_cast<double>(s);
    }
  return c;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations, largest first.
inline std::vector<double> jacobi_eigenvalues(symmetric s) {
  const int n = s.n;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, all = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        all += s(i, j) * s(i, j);
        if (i != j) off += s(i, j) * s(i, j);
      }
    if (off <= 1e-32 * all) break;
    for (int p = 1; p < n; ++p)
      for (int q = p + 1; q <= n; ++q) {
        if (s(p, q) == 0.0) continue;
        // The rotation that zeroes s(p, q): t = tan(angle), the smaller root.
        const double theta = (s(q, q) - s(p, p)) / (2.0 * s(p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
        for (int k = 1; k <= n; ++k) {
          const double skp = s(k, p), skq = s(k, q);
          s(k, p) = c * skp - sn * skq;
          s(k, q) = sn * skp + c * skq;
        }
        for (int k = 1; k <= n; ++k) {
          const double spk = s(p, k), sqk = s(q, k);
          s(p, k) = c * spk - sn * sqk;
          s(q, k) = sn * spk + c * sqk;
        }
      }
  }
  std::vector<double> values(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) values[i - 1] = s(i, i);
  std::sort(values.begin(), values.end(), [](double x, double y) { return x > y; });
  return values;
}

// Fills D with fixed-seed uniform values in [-1, 1).
inline void fill_random(analysed& a, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.p; ++j) a.D(i, j) = u(rng);
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace eigen_checks
