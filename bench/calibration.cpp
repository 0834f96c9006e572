// Calibration of the permutation tests (not a test): data sets whose X is unrelated to Y,
// drawn from a seed, each tested by the overall test with both CCA forms on the same data
// and the same permutations, and by RDA. Under the null hypothesis a test's p-value is
// uniform on 1/(N+1), 2/(N+1), ..., 1; the program prints, for each form, the
// Kolmogorov-Smirnov distance of the p-values to that distribution, its 5 % critical value
// 1.358 / sqrt(M) (M data sets), and the share of p <= 0.05 with its standard error.
//
// The rows of a data set are drawn independently of each other and of X, so that the rows
// are exchangeable and a test that permutes whole rows is exact. CCA: row i has a total
// t(i) = exp(s z(i)) and a profile exp(g(i, j)) (z, g standard normal, the profile's
// variation as large for a row of small total as for one of large total), so the row
// weights p(i+) are strongly unequal when s is large. RDA: y(i, j) = exp(z(i)) g(i, j).
// X: q standard normal columns.
//   usage: calibration [DATASETS [PERMUTATIONS [N [P [Q [S [SEED]]]]]]]
//   defaults: 1000 199 30 12 3 2.0 1
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "analysis/random.h"

namespace {

// Standard normal variates from the program's generator (Box and Muller).
struct normals {
  xoshiro256ss g;
  bool held = false;
  double spare = 0;
  double uniform() { return (static_cast<double>(g.next() >> 11) + 0.5) * 0x1p-53; }
  double next() {
    if (held) {
      held = false;
      return spare;
    }
    const double r = std::sqrt(-2.0 * std::log(uniform())), a = 6.283185307179586 * uniform();
    spare = r * std::sin(a);
    held = true;
    return r * std::cos(a);
  }
};

struct data_set {
  int n, p, q;
  std::vector<double> y, x;  // column by column
};

data_set draw(int method, int n, int p, int q, double s, normals& r) {
  data_set d{n, p, q, std::vector<double>(static_cast<std::size_t>(n) * p),
             std::vector<double>(static_cast<std::size_t>(n) * q)};
  for (int i = 0; i < n; ++i) {
    const double z = r.next();
    for (int j = 0; j < p; ++j) {
      const double g = r.next();
      d.y[i + static_cast<std::size_t>(j) * n] = method == 2 ? std::exp(s * z) * std::exp(g) : std::exp(z) * g;
    }
  }
  for (double& v : d.x) v = r.next();
  return d;
}

// The p of the overall test of d, or -1 when the analysis cannot be tested.
double overall_p(const data_set& d, ordination_method method, bool fixed, int permutations, std::uint64_t seed) {
  ordination_input in;
  in.n = d.n, in.p = d.p, in.m = d.q;
  in.y = d.y.data(), in.ldy = d.n, in.x = d.x.data(), in.ldx = d.n;
  in.method = method;
  in.compute = analyses_wanted::canonical;
  const ordination_result res = ordinate(in);
  if (res.refused.kind != fault_kind::none) return -1;
  permtest_options o;
  o.permutations = permutations;
  o.seed = seed;
  o.first = false;
  o.fixed_weights = fixed;
  const permtest_result t = permtest(in, res, o);
  if (t.status != permtest_status::done || t.tests.empty()) return -1;
  return t.tests[0].p;
}

// The distance of the p-values to the uniform on 1/(N+1), ..., 1, at its support points.
double ks_distance(std::vector<double> p, int permutations) {
  std::sort(p.begin(), p.end());
  const double m = static_cast<double>(p.size());
  double d = 0;
  std::size_t below = 0;
  for (int k = 1; k <= permutations + 1; ++k) {
    const double at = k / (permutations + 1.0);
    while (below < p.size() && p[below] <= at + 1e-12) ++below;
    d = std::max(d, std::fabs(below / m - at));
  }
  return d;
}

void report(const char* name, const std::vector<double>& p, int permutations) {
  const double m = static_cast<double>(p.size());
  const double share = static_cast<double>(std::count_if(p.begin(), p.end(), [](double v) { return v <= 0.05; })) / m;
  std::printf("%-28s %6zu %8.4f %8.4f %8.4f %8.4f\n", name, p.size(), ks_distance(p, permutations),
              1.358 / std::sqrt(m), share, std::sqrt(0.05 * 0.95 / m));
}

}  // namespace

int main(int argc, char** argv) {
  const int datasets = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int permutations = argc > 2 ? std::atoi(argv[2]) : 199;
  const int n = argc > 3 ? std::atoi(argv[3]) : 30;
  const int p = argc > 4 ? std::atoi(argv[4]) : 12;
  const int q = argc > 5 ? std::atoi(argv[5]) : 3;
  const double s = argc > 6 ? std::atof(argv[6]) : 2.0;
  const std::uint64_t seed = argc > 7 ? std::strtoull(argv[7], nullptr, 10) : 1;
  std::printf("%d data sets, %d permutations, n %d, p %d, q %d, s %.2f, seed %llu\n", datasets, permutations,
              n, p, q, s, static_cast<unsigned long long>(seed));
  std::vector<double> rda, moving, fixed;
  double wmin = 1, wmax = 0;
  for (int method : {1, 2}) {
    normals r{permutation_stream(seed, static_cast<std::uint64_t>(method))};
    for (int k = 0; k < datasets; ++k) {
      const data_set d = draw(method, n, p, q, s, r);
      const std::uint64_t test_seed = seed * 1000003 + static_cast<std::uint64_t>(k);
      if (method == 1) {
        const double pv = overall_p(d, ordination_method::rda, false, permutations, test_seed);
        if (pv >= 0) rda.push_back(pv);
        continue;
      }
      const double pm = overall_p(d, ordination_method::cca, false, permutations, test_seed);
      const double pf = overall_p(d, ordination_method::cca, true, permutations, test_seed);
      if (pm < 0 || pf < 0) continue;
      moving.push_back(pm);
      fixed.push_back(pf);
      // The spread of the row weights: the largest over the smallest, median over the sets.
      double lo = 1e300, hi = 0;
      for (int i = 0; i < n; ++i) {
        double t = 0;
        for (int j = 0; j < p; ++j) t += d.y[i + static_cast<std::size_t>(j) * n];
        lo = std::min(lo, t), hi = std::max(hi, t);
      }
      if (k == datasets / 2) wmin = lo, wmax = hi;
    }
  }
  std::printf("row weights of data set %d: largest / smallest %.3g\n", datasets / 2, wmax / wmin);
  std::printf("%-28s %6s %8s %8s %8s %8s\n", "test", "sets", "KS D", "D 5%", "p<=0.05", "se");
  report("RDA", rda, permutations);
  report("CCA, moving (default)", moving, permutations);
  report("CCA, fixed", fixed, permutations);
  return 0;
}
