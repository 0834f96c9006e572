// Permutation tests against vegan's figures (tests/fixtures/vegan), known answers, and
// results that do not depend on the threads.
#include "analysis/permtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/permtest_tiles.h"
#include "analysis/random.h"
#include "kernels/threads.h"
#include "support/fixture_table.h"
#include "support/menu_numbers.h"

namespace {

// An analysis of y and x by the engine, default settings of the method.
struct analysis {
  std::vector<double> y, x;
  ordination_input in;
  ordination_result res;
};

analysis prepare(int method, const fixture_table& y, const fixture_table& x) {
  analysis a;
  a.y = y.v;
  a.x = x.v;
  a.in.n = y.n;
  a.in.p = y.cols;
  a.in.m = x.cols;
  a.in.y = a.y.data();
  a.in.ldy = y.n;
  a.in.x = a.x.data();
  a.in.ldx = y.n;
  a.in.method = method_no(method);
  a.res = ordinate(a.in);
  return a;
}

// vegan's rows of permutation_tests.csv for one model and test, Residual rows left out.
struct vegan_row {
  std::string term;
  int df;
  double inertia, f, p;
};

std::vector<vegan_row> vegan_tests(const std::string& model, const std::string& test) {
  std::ifstream in(fixture_path("permutation_tests.csv"));
  std::string line;
  std::getline(in, line);
  std::vector<vegan_row> rows;
  while (std::getline(in, line)) {
    const auto c = split_csv(line);
    if (c[0] != model || c[1] != test || c[2] == "Residual") continue;
    rows.push_back({c[2], std::atoi(c[3].c_str()), std::strtod(c[4].c_str(), nullptr),
                    std::strtod(c[5].c_str(), nullptr), std::strtod(c[6].c_str(), nullptr)});
  }
  return rows;
}

analysis model(const std::string& name) {
  const int method = name.rfind("rda", 0) == 0 ? 1 : 2;
  if (name.find("vare") != std::string::npos)
    return prepare(method, read_fixture("varespec.csv"), read_fixture("varechem.csv"));
  return prepare(method, read_fixture("mite.csv"), read_fixture("mite_env.csv"));
}

permtest_options all_tests(int threads = 0, std::uint64_t seed = 2011, int n = 999) {
  permtest_options o;
  o.permutations = n;
  o.seed = seed;
  o.threads = threads;
  o.first = true;
  o.by_axis = true;
  return o;
}

// The p of 999 permutations against vegan's: each is a binomial proportion with standard
// error sqrt(p (1 - p) / 999), so their difference has sqrt(2 p (1 - p) / 999); allow four
// of those, plus 2 / 1000 for the counts' granularity (a p of 0.001 next to 0.003).
double p_tolerance(double p1, double p2) {
  const double p = (p1 + p2) / 2;
  return 4 * std::sqrt(2 * p * (1 - p) / 999) + 2.0 / 1000;
}

}  // namespace

TEST(permtest, equals_vegan_on_varespec_and_mite) {
  for (const std::string name : {"rda_vare", "cca_vare", "rda_mite", "cca_mite"}) {
    SCOPED_TRACE(name);
    const analysis a = model(name);
    const permtest_result r = permtest(a.in, a.res, all_tests());
    ASSERT_EQ(r.status, permtest_status::done);
    const auto overall = vegan_tests(name, "overall");
    const auto first = vegan_tests(name, "first");
    const auto axes = vegan_tests(name, "axis");
    ASSERT_EQ(r.tests.size(), 2 + axes.size());
    std::vector<vegan_row> expected = overall;
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), axes.begin(), axes.end());
    for (size_t i = 0; i < r.tests.size(); ++i) {
      const permutation_test& t = r.tests[i];
      const vegan_row& v = expected[i];
      SCOPED_TRACE(t.name + " " + std::to_string(t.axis));
      EXPECT_EQ(t.df, v.df);
      EXPECT_NEAR(t.f, v.f, 1e-10 * v.f);
      EXPECT_NEAR(t.inertia, v.inertia, 1e-10 * v.inertia);
      EXPECT_EQ(t.permutations, 999);
      EXPECT_EQ(t.seed, 2011u);
      EXPECT_DOUBLE_EQ(t.p, (1.0 + t.greater_equal) / 1000);
      EXPECT_NEAR(t.p, v.p, p_tolerance(t.p, v.p));
    }
    const vegan_row resid = [&] {
      std::ifstream in(fixture_path("permutation_tests.csv"));
      std::string line;
      vegan_row row{};
      while (std::getline(in, line)) {
        const auto c = split_csv(line);
        if (c[0] == name && c[1] == "overall" && c[2] == "Residual")
          row = {c[2], std::atoi(c[3].c_str()), std::strtod(c[4].c_str(), nullptr), 0, 0};
      }
      return row;
    }();
    EXPECT_EQ(r.tests[0].df_residual, resid.df);
    EXPECT_NEAR(r.tests[0].residual_inertia, resid.inertia, 1e-10 * resid.inertia);
    EXPECT_EQ(r.rank, static_cast<int>(axes.size()));
  }
}

TEST(permtest, collinear_variable_left_out) {
  // N + P: tested as the model without it, as vegan does; kept, it is refused.
  const fixture_table spec = read_fixture("varespec.csv"), chem = read_fixture("varechem_np.csv");
  const auto expected = vegan_tests("rda_vare", "overall");
  for (int method : {1, 2}) {
    analysis kept = prepare(method, spec, chem);
    ASSERT_EQ(kept.res.left_out.size(), 1u);
    kept.res.left_out.clear();
    EXPECT_EQ(permtest(kept.in, kept.res, all_tests(1, 1, 9)).status, permtest_status::singular);
    const analysis a = prepare(method, spec, chem);
    const analysis b = model(method == 1 ? "rda_vare" : "cca_vare");
    const permtest_result ra = permtest(a.in, a.res, all_tests(1, 5, 99));
    const permtest_result rb = permtest(b.in, b.res, all_tests(1, 5, 99));
    ASSERT_EQ(ra.status, permtest_status::done);
    EXPECT_EQ(ra.q, 14);
    ASSERT_EQ(ra.tests.size(), rb.tests.size());
    for (size_t i = 0; i < ra.tests.size(); ++i) {
      EXPECT_NEAR(ra.tests[i].f, rb.tests[i].f, 1e-10 * rb.tests[i].f);
      EXPECT_EQ(ra.tests[i].greater_equal, rb.tests[i].greater_equal);
    }
    if (method == 1) {
      EXPECT_NEAR(ra.tests[0].f, expected[0].f, 1e-10 * expected[0].f);
    }
  }
}

TEST(permtest, bit_identical_for_any_thread_count_and_run) {
  for (const std::string name : {"rda_vare", "cca_mite"}) {
    SCOPED_TRACE(name);
    const analysis a = model(name);
    const permtest_result one = permtest(a.in, a.res, all_tests(1, 77, 199));
    for (int threads : {1, 2, 7}) {
      const permtest_result r = permtest(a.in, a.res, all_tests(threads, 77, 199));
      ASSERT_EQ(r.tests.size(), one.tests.size());
      for (size_t i = 0; i < r.tests.size(); ++i) {
        const auto& x = r.tests[i].permuted_f;
        const auto& y = one.tests[i].permuted_f;
        ASSERT_EQ(x.size(), 199u);
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(double)), 0) << threads;
        EXPECT_EQ(std::memcmp(&r.tests[i].f, &one.tests[i].f, sizeof(double)), 0);
        EXPECT_EQ(r.tests[i].p, one.tests[i].p);
      }
    }
    // Another seed, other permutations.
    const permtest_result other = permtest(a.in, a.res, all_tests(2, 78, 199));
    EXPECT_NE(other.tests[0].permuted_f, one.tests[0].permuted_f);
  }
}

namespace {

// Random tables from our own generator: n x p counts in 1..20 (so CCA accepts them) and
// n x m uniform explanatory values; Y may be made to depend on X.
struct random_pair {
  fixture_table y, x;
};

random_pair random_tables(int n, int p, int m, std::uint64_t seed, double signal) {
  xoshiro256ss g = permutation_stream(seed, 1);
  auto uniform = [&] { return (g.next() >> 11) * 0x1.0p-53; };
  random_pair t;
  t.x = {n, m, {}, std::vector<double>(static_cast<size_t>(n) * m)};
  t.y = {n, p, {}, std::vector<double>(static_cast<size_t>(n) * p)};
  for (auto& v : t.x.v) v = uniform();
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < n; ++i) {
      double v = 1 + 19 * uniform() * (1 - signal);
      for (int k = 0; k < m; ++k) v += signal * 20 * ((k + j) % 3 + 1) * t.x.v[i + static_cast<size_t>(k) * n];
      t.y.v[i + static_cast<size_t>(j) * n] = v;
    }
  return t;
}

}  // namespace

// The kernels' pool runs the permutations and shares the n x n cross-products of a wide
// RDA among its threads: the same bits for any number of them.
TEST(permtest, bit_identical_for_any_number_of_kernel_threads) {
  const random_pair t = random_tables(250, 200, 3, 5, 0.1);
  const analysis a = prepare(1, t.y, t.x);
  const int before = kernel_threads();
  set_kernel_threads(1);
  const permtest_result one = permtest(a.in, a.res, all_tests(0, 9, 99));
  ASSERT_EQ(one.status, permtest_status::done);
  for (const int threads : {2, 7}) {
    set_kernel_threads(threads);
    const permtest_result r = permtest(a.in, a.res, all_tests(0, 9, 99));
    ASSERT_EQ(r.tests.size(), one.tests.size());
    for (size_t i = 0; i < r.tests.size(); ++i) {
      EXPECT_EQ(std::memcmp(&r.tests[i].f, &one.tests[i].f, sizeof(double)), 0) << threads;
      EXPECT_EQ(std::memcmp(r.tests[i].permuted_f.data(), one.tests[i].permuted_f.data(),
                            99 * sizeof(double)), 0) << threads;
    }
  }
  set_kernel_threads(before);
}

TEST(permtest, known_answers) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    // Y unrelated to X: over many data sets the p-values spread over (0, 1].
    int low = 0, below_half = 0;
    const int sets = 200;
    for (int s = 1; s <= sets; ++s) {
      const random_pair t = random_tables(15, 6, 3, 1000 + s, 0);
      const analysis a = prepare(method, t.y, t.x);
      permtest_options o = all_tests(1, s, 99);
      o.by_axis = false;
      const permtest_result r = permtest(a.in, a.res, o);
      ASSERT_EQ(r.status, permtest_status::done);
      if (r.tests[0].p <= 0.1) ++low;
      if (r.tests[0].p <= 0.5) ++below_half;
    }
    // Expected 20 and 100 of 200 (binomial sd 4.2 and 7.1).
    EXPECT_GE(low, 6);
    EXPECT_LE(low, 36);
    EXPECT_GE(below_half, 75);
    EXPECT_LE(below_half, 125);

    // Y built from X with little noise: no permutation comes near, p = 1 / (N + 1).
    const random_pair t = random_tables(30, 8, 3, 99, 0.98);
    const analysis a = prepare(method, t.y, t.x);
    const permtest_result r = permtest(a.in, a.res, all_tests(0, 3, 999));
    ASSERT_EQ(r.status, permtest_status::done);
    EXPECT_EQ(r.tests[0].p, 1.0 / 1000);  // overall
    EXPECT_EQ(r.tests[1].p, 1.0 / 1000);  // first axis
  }
}

TEST(permtest, refusals_progress_and_cancel) {
  const analysis a = model("rda_mite");
  // No explanatory variable; no residual degrees of freedom (q = n - 1).
  analysis none = a;
  none.in.m = 0;
  EXPECT_EQ(permtest(none.in, none.res, all_tests()).status, permtest_status::no_constraints);
  const random_pair t = random_tables(5, 4, 4, 1, 0);
  const analysis full = prepare(1, t.y, t.x);
  EXPECT_EQ(permtest(full.in, full.res, all_tests()).status, permtest_status::no_residual);

  // Progress: from the calling thread, rising, ending at N.
  permtest_options o = all_tests(3, 1, 500);
  std::vector<long> seen;
  const std::thread::id caller = std::this_thread::get_id();
  o.progress = [&](long done, long total) {
    EXPECT_EQ(total, 500);
    EXPECT_EQ(std::this_thread::get_id(), caller);
    seen.push_back(done);
  };
  permtest(a.in, a.res, o);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 500);

  // Cancelled at the first report: the observed statistics only. On several threads the
  // others may finish the blocks they hold; with many blocks left they stop too.
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> stop{false};
    permtest_options c = all_tests(threads, 1, threads == 1 ? 500 : 200000);
    c.cancel = &stop;
    c.progress = [&](long, long) { stop = true; };
    const permtest_result r = permtest(a.in, a.res, c);
    EXPECT_EQ(r.status, permtest_status::cancelled);
    EXPECT_TRUE(std::isnan(r.tests[0].p));
    EXPECT_GT(r.tests[0].f, 9.0);
  }
}

namespace {

// FNV-1a over the bytes of the doubles: one number for the bits of every permuted F.
std::uint64_t fingerprint(const std::vector<double>& v) {
  std::uint64_t h = 1469598103934665603ull;
  for (double x : v) {
    unsigned char b[sizeof x];
    std::memcpy(b, &x, sizeof x);
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

std::string hex(double x) {
  char s[40];
  std::snprintf(s, sizeof s, "%a", x);
  return s;
}

// run() once with each tile set this processor has (baseline, AVX2, AVX-512), then the
// program's choice again.
template <class Run>
void with_every_tile_set(Run run) {
  for (int k = 0; k < tile_set_count(); ++k) {
    SCOPED_TRACE(tile_set_at(k).name);
    use_tile_set(k);
    run();
  }
  use_tile_set(-1);
}

}  // namespace

// The exact bits of the observed and permuted statistics on every route of the code: the
// RDA overall test on the n x n cross-products (varespec, mite) and on the coordinates (a
// tall random table), CCA's moving weights, the forward tests by axis, and a test of the
// overall statistic alone, with every set of register tiles. A change of the order of any
// sum shows here.
TEST(permtest, statistics_keep_their_bits) {
  struct pinned {
    const char* f;         // observed F, %a
    const char* first;     // permuted F of permutation 1, %a
    std::uint64_t all;     // fingerprint of every permuted F
    int greater_equal;
  };
  struct route {
    const char* name;
    bool by_axis;
    std::vector<pinned> tests;
  };
  const random_pair tall = random_tables(40, 3, 3, 7, 0.2);
  // Ten variables and 37 species: tiles of X that do not pair, panels of Y that do not fill.
  const random_pair wide = random_tables(60, 37, 10, 8, 0.2);
  const std::vector<route> routes = {
      {"rda_vare", true, {
           {"0x1.486cb84a72ff7p+1", "0x1.07770b5675833p-1", 4221398955019183808ull, 0},
           {"0x1.42ddd54225dap+4", "0x1.d38bfebd02122p+1", 3126885739249284001ull, 0},
           {"0x1.42ddd54225dap+4", "0x1.d38bfebd02122p+1", 3126885739249284001ull, 0},
           {"0x1.3a63772d41912p+3", "0x1.0088de4b247d5p+2", 8735451915935895220ull, 7},
           {"0x1.43050f519f9cep+1", "0x1.09e293bd47de7p+2", 8420674278982874975ull, 58},
           {"0x1.2c089ee8e79d9p+0", "0x1.9c126d7a14f0dp+1", 3489948494982874922ull, 59},
           {"0x1.521c193e7c498p-1", "0x1.bb415ef8a6886p+1", 10881070775958360680ull, 59},
           {"0x1.2ef59ef00cc23p-1", "0x1.5d40816900ca6p+1", 2117495837530542751ull, 59},
           {"0x1.e0593f6d4d788p-2", "0x1.57daa3bfa9e89p+1", 3916429694277767968ull, 59},
           {"0x1.002b4448477a3p-2", "0x1.e55704bd8856p+0", 4615769701910524794ull, 59},
           {"0x1.be5a6b256fc92p-4", "0x1.f9cf8d4bf8851p+0", 10027387631774834490ull, 59},
           {"0x1.c9f8e0edd94bfp-5", "0x1.71e8f788b605cp+0", 8370010085728901561ull, 59},
           {"0x1.357965cc25b43p-5", "0x1.080fe458284d9p+0", 9742976521423637395ull, 59},
           {"0x1.751d95079fca2p-6", "0x1.04ed380bc33a2p+0", 16410035779684812169ull, 59},
           {"0x1.207310ed45427p-6", "0x1.b8c1dd17cd352p-1", 8975855114514884918ull, 59},
           {"0x1.f6e4875e7a723p-8", "0x1.78a267bffb6dap-1", 10824213052767107057ull, 59},
       }},
      {"cca_vare", true, {
           {"0x1.71ad83b5f5269p+0", "0x1.5e7d4f87ce7c7p-1", 18002519442897569858ull, 0},
           {"0x1.89edc0cff6ceep+2", "0x1.2a39090d498dfp+1", 8922640894800118871ull, 1},
           {"0x1.89edc0cff6ceep+2", "0x1.2a39090d498dfp+1", 8922640894800118871ull, 1},
           {"0x1.05e584bf80b0cp+2", "0x1.37300f8ed978bp+1", 5575567773274200579ull, 8},
           {"0x1.24574fc126f11p+1", "0x1.4a22d331c3522p+1", 713617868452416619ull, 56},
           {"0x1.fe4d7a83f6e94p+0", "0x1.6cce5cc3c73a6p+1", 14018178744481618089ull, 58},
           {"0x1.a77e3d77d02f2p+0", "0x1.1fb0b4010f19bp+1", 15310223898893963066ull, 59},
           {"0x1.3fa622919bf42p+0", "0x1.153c4d844f1bep+1", 17095152924792541792ull, 59},
           {"0x1.f8c4eb86f9f6fp-1", "0x1.c79a7733d6a33p+0", 11149320036411837478ull, 59},
           {"0x1.a3106ff9fa6b6p-1", "0x1.e8601987b9822p+0", 8760533901873207558ull, 59},
           {"0x1.bf3ad3c8cb01p-2", "0x1.0938d2970d659p+1", 2825479540223203256ull, 59},
           {"0x1.7ddb3a61a8df2p-3", "0x1.ce29432e9cad1p+0", 16834983251600703089ull, 59},
           {"0x1.e0811c53de73bp-4", "0x1.34f1e72e8f35ep+0", 846047276443643599ull, 59},
           {"0x1.779ca109f4be3p-4", "0x1.0505cbad15615p+0", 18252552772218242263ull, 59},
           {"0x1.61a7b1d5c3d38p-4", "0x1.4ff70b4128a79p-1", 11316715607991318590ull, 59},
           {"0x1.0fe82b3bdc053p-4", "0x1.cae26cd700b73p-2", 2644853913709210277ull, 59},
       }},
      {"rda_mite", true, {
           {"0x1.29c11b16f5d9fp+3", "0x1.13cac1cba5ec7p-1", 11132020432090835109ull, 1},
           {"0x1.20efcc166a9aep+4", "0x1.eb3b672948d0ep-1", 13842243566436609707ull, 1},
           {"0x1.20efcc166a9aep+4", "0x1.eb3b672948d0ep-1", 13842243566436609707ull, 1},
           {"0x1.1a29e01167e69p-1", "0x1.1ee65148dbcep+0", 7369908080659822275ull, 27},
       }},
      {"cca_mite", true, {
           {"0x1.a38bf5a241476p+3", "0x1.26a3d3d894899p+0", 11074288898947582044ull, 0},
           {"0x1.6052437a5cdb1p+4", "0x1.b795eeb6be34dp+0", 7064434052725350885ull, 0},
           {"0x1.6052437a5cdb1p+4", "0x1.b795eeb6be34dp+0", 7064434052725350885ull, 0},
           {"0x1.0ce6c89f91b12p+2", "0x1.97139e658af34p+0", 14303844299064918727ull, 0},
       }},
      {"rda_tall", true, {
           {"0x1.73aa9944139ap+3", "0x1.3059def52b68ep+0", 12676998589431230703ull, 0},
           {"0x1.c7e1bae88d242p+4", "0x1.5420f6b486ffbp+1", 12192376914869753700ull, 0},
           {"0x1.c7e1bae88d242p+4", "0x1.5420f6b486ffbp+1", 12192376914869753700ull, 0},
           {"0x1.03773b05a1bb6p+2", "0x1.3c26c7265ff3ap+1", 11599701879886575298ull, 4},
           {"0x1.2602e1e13e9fbp+1", "0x1.6dab6fdff7eb7p-1", 11992588130923951592ull, 3},
       }},
      {"rda_wide", true, {
           {"0x1.32688ae558fdbp+4", "0x1.afddc425f656bp-1", 4533239822294020597ull, 0},
           {"0x1.37333103abfdp+7", "0x1.577e0c7a59c76p+2", 13094527982138687197ull, 0},
           {"0x1.37333103abfdp+7", "0x1.577e0c7a59c76p+2", 13094527982138687197ull, 0},
           {"0x1.0e0c8b91a69dep+4", "0x1.7db146a50fa94p+1", 17334690452385158645ull, 0},
           {"0x1.8966ab0bf81p+3", "0x1.050ff6a87d4d9p+1", 10939341718949936438ull, 0},
           {"0x1.7a41f1b934741p+0", "0x1.c8ede3d947abfp+0", 1916706305001150013ull, 56},
           {"0x1.4d7be51b7ff24p+0", "0x1.aeeb76e018b8fp+0", 235414415629819655ull, 57},
           {"0x1.368a9fccb5058p+0", "0x1.9dc2503b922ebp+0", 12045127354524120439ull, 58},
           {"0x1.feaeb44ffe232p-1", "0x1.7143e87e40bcep+0", 3928782991223419999ull, 58},
           {"0x1.7974f9fe180a5p-1", "0x1.467e49b2e95cep+0", 4629114601980837874ull, 59},
           {"0x1.106effd64f6dp-1", "0x1.32c8dcee90a0bp+0", 15068676427389255832ull, 59},
           {"0x1.e4b9b94f6244bp-2", "0x1.0f47d85c70ccbp+0", 8602018735098473970ull, 59},
       }},
      {"cca_wide", true, {
           {"0x1.d466b2a2c5025p+1", "0x1.e8e54e260bf5ep-1", 5067314217552307863ull, 0},
           {"0x1.113eb603b613bp+4", "0x1.8f1d8e23d8344p+1", 16395140796435942852ull, 0},
           {"0x1.113eb603b613bp+4", "0x1.8f1d8e23d8344p+1", 16395140796435942852ull, 0},
           {"0x1.819471cbc74dfp+3", "0x1.16ea43dce4e0cp+1", 7642643320714478572ull, 0},
           {"0x1.a19c0bda81246p+0", "0x1.d026f101d7ec1p+0", 10141349701597054116ull, 52},
           {"0x1.4d564662f96cfp+0", "0x1.7893e6b263bfp+0", 1575630129586087143ull, 59},
           {"0x1.3da97901724b3p+0", "0x1.5fcd9e7af6c05p+0", 3776636069968233654ull, 59},
           {"0x1.212cde97f40d2p+0", "0x1.547006fdfd87bp+0", 772721628910702854ull, 59},
           {"0x1.96c3ceb4e73f5p-1", "0x1.35f755445dd7dp+0", 15230876622768307158ull, 59},
           {"0x1.3bc9ef69fee16p-1", "0x1.3165a0f00e13fp+0", 17730063663751928093ull, 59},
           {"0x1.04899fafa9a37p-1", "0x1.16c0fb51f1288p+0", 247799111340092348ull, 59},
           {"0x1.f1156afcfda75p-3", "0x1.4a85b2a8729bbp-1", 13838770257876628754ull, 59},
       }},
      {"cca_tall", true, {
           {"0x1.107749c8ac515p+2", "0x1.b99cea3f23a8ep+0", 10672058556341986250ull, 1},
           {"0x1.d08a773a3d6a4p+2", "0x1.1ebd2ff5deca8p+2", 13538948250565653716ull, 2},
           {"0x1.d08a773a3d6a4p+2", "0x1.1ebd2ff5deca8p+2", 13538948250565653716ull, 2},
           {"0x1.60db661fc789bp+2", "0x1.c56fb03a8b7bdp+0", 9650544366571608945ull, 1},
       }},
      {"rda_vare_overall", false, {
           {"0x1.486cb84a72ff7p+1", "0x1.07770b5675833p-1", 4221398955019183808ull, 0},
       }},
  };
  with_every_tile_set([&] {
    for (const route& rt : routes) {
      SCOPED_TRACE(rt.name);
      const std::string name = rt.name;
      const int method = name.rfind("rda", 0) == 0 ? 1 : 2;
      const analysis a = name.find("tall") != std::string::npos   ? prepare(method, tall.y, tall.x)
                         : name.find("wide") != std::string::npos ? prepare(method, wide.y, wide.x)
                             : model(name.substr(0, 8));
      // By axis; then the overall and first-axis tests alone, whose permutations take
      // their eigenvalues in pairs: the same bits as the first two tests by axis.
      for (const bool by_axis : {true, false}) {
        if (by_axis != rt.by_axis && !rt.by_axis) continue;  // the overall test alone: once
        SCOPED_TRACE(by_axis ? "by axis" : "without axes");
        permtest_options o = all_tests(3, 18, 59);
        o.by_axis = by_axis;
        o.first = rt.by_axis;
        const permtest_result r = permtest(a.in, a.res, o);
        ASSERT_EQ(r.status, permtest_status::done);
        std::string actual;
        for (const permutation_test& t : r.tests)
          actual += "{\"" + hex(t.f) + "\", \"" + hex(t.permuted_f[0]) + "\", " +
                    std::to_string(fingerprint(t.permuted_f)) + "ull, " +
                    std::to_string(t.greater_equal) + "},\n";
        std::string expected;
        for (std::size_t k = 0; k < (by_axis || !rt.by_axis ? rt.tests.size() : 2); ++k) {
          const pinned& t = rt.tests[k];
          expected += std::string("{\"") + t.f + "\", \"" + t.first + "\", " + std::to_string(t.all) +
                      "ull, " + std::to_string(t.greater_equal) + "},\n";
        }
        EXPECT_EQ(actual, expected);
      }
    }
  });
}

// The exact bits of the routes that fit a whole design for each permutation: the overall
// test of a partial analysis (mite on two numbers after the factor Topo; varespec on ten
// of varechem's columns after the other four, a design of several tiles) and the tests by
// term and by margin, for RDA, for CCA with moving weights and with the weights held;
// with every set of register tiles and on 1, 3 or 7 threads.
TEST(permtest, partial_and_term_statistics_keep_their_bits) {
  const fixture_table y = read_fixture("mite.csv"), x = read_fixture("partial_mite_x.csv"),
                      z = read_fixture("partial_mite_z.csv");
  const fixture_table spec = read_fixture("varespec.csv"), chem = read_fixture("varechem.csv");
  const fixture_table chem_x{chem.n, 10, {}, {chem.v.begin(), chem.v.begin() + 10L * chem.n}};
  const fixture_table chem_z{chem.n, chem.cols - 10, {}, {chem.v.begin() + 10L * chem.n, chem.v.end()}};
  struct route {
    const char* name;
    int method;
    bool partial, margin, fixed;
    const char* expected;  // one line per test: F, permuted F of permutation 1 (%a), fingerprint, count
  };
  const route routes[] = {
      {"rda_partial_vare", 1, true, false, false,
         "0x1.0a70447634c63p+1 0x1.4d0cb8ef4975p-1 3085944187685185773 1\n"},
      {"cca_partial_vare", 2, true, false, false,
         "0x1.425fb6190d6e4p+0 0x1.87186412f7627p-1 7475646963924533668 7\n"},
      {"rda_partial", 1, true, false, false,
         "0x1.0a217676361e3p+3 0x1.ffb12f668295bp-1 6733088406739396356 2\n"},
      {"cca_partial", 2, true, false, false,
         "0x1.63a19ccc8f73cp+3 0x1.c80c5b33ab961p+0 353105737413073995 0\n"},
      {"cca_partial_fixed", 2, true, false, true,
         "0x1.63a19ccc8f73cp+3 0x1.319afcea5b4d6p+0 7245053723466675571 0\n"},
      {"rda_term", 1, false, false, false,
         "0x1.a4f390058c387p+1 0x1.7e5b1e7ef3cfap-1 10300337644508798443 6\n"
         "0x1.ea45522c88aadp+3 0x1.5274ca30b0193p-2 11557813663123438775 0\n"},
      {"cca_margin", 2, false, true, false,
         "0x1.203874a174e5ep+2 0x1.04e3f7f1f1711p+0 6723974848875190138 4\n"
         "0x1.4ba17b4f775b2p+4 0x1.b7ffd44ff0ep-1 7297513224708082111 0\n"},
      {"cca_term_fixed", 2, false, false, true,
         "0x1.5fa9e94b27aedp+2 0x1.2cb9eac4e3186p+0 166737515547663102 0\n"
         "0x1.4ba17b4f775b2p+4 0x1.606c3fa0e3757p-1 11354627146061747423 0\n"},
  };
  with_every_tile_set([&] {
    for (const route& rt : routes) {
      SCOPED_TRACE(rt.name);
      const bool vare = std::string(rt.name).find("vare") != std::string::npos;
      analysis a = !rt.partial ? model(rt.method == 1 ? "rda_mite" : "cca_mite")
                   : vare      ? prepare(rt.method, spec, chem_x)
                               : prepare(rt.method, y, x);
      if (rt.partial) {
        const fixture_table& c = vare ? chem_z : z;
        a.in.z = c.v.data(), a.in.ldz = c.n, a.in.c = c.cols;
        a.res = ordinate(a.in);
      }
      for (const int threads : {1, 3, 7}) {
        SCOPED_TRACE(threads);
        permtest_options o = all_tests(threads, 18, 59);
        o.first = o.by_axis = false;
        o.overall = rt.partial;
        o.by_term = !rt.partial;
        o.margin = rt.margin;
        o.fixed_weights = rt.fixed;
        const permtest_result r = permtest(a.in, a.res, o);
        ASSERT_EQ(r.status, permtest_status::done);
        std::string actual;
        for (const permutation_test& t : rt.partial ? r.tests : r.term_tests)
          actual += hex(t.f) + " " + hex(t.permuted_f[0]) + " " + std::to_string(fingerprint(t.permuted_f)) + " " +
                    std::to_string(t.greater_equal) + "\n";
        EXPECT_EQ(actual, rt.expected);
      }
    }
  });
}

// Ties count as greater or equal: on 4 sites in two groups of X, every permutation within
// the groups (or of the groups) has the observed F up to rounding, and the identity has it
// exactly; each of them counts, with the p that the counts give.
TEST(permtest, ties_with_the_observed_f_count) {
  const fixture_table y{4, 3, {}, {0.3, 0.9, 0.4, 0.7, 1.2, 0.2, 0.8, 0.5, 0.6, 0.1, 1.1, 0.4}};
  const fixture_table x{4, 1, {}, {0, 0, 1, 1}};
  const analysis a = prepare(1, y, x);
  permtest_options o = all_tests(1, 31, 199);
  o.by_axis = false;
  const permtest_result r = permtest(a.in, a.res, o);
  ASSERT_EQ(r.status, permtest_status::done);
  int identities = 0, ties = 0;
  for (const permutation_test& t : r.tests) {
    SCOPED_TRACE(t.name);
    int expected = 0;
    for (int k = 0; k < 199; ++k) {
      int perm[4];
      random_permutation(31, k + 1, 4, perm);
      const bool identity = perm[0] == 0 && perm[1] == 1 && perm[2] == 2 && perm[3] == 3;
      const bool within = (perm[0] < 2) == (perm[1] < 2) && (perm[2] < 2) == (perm[3] < 2);
      const double x = t.permuted_f[k];
      if (identity) {
        ++identities;
        EXPECT_EQ(std::memcmp(&x, &t.f, sizeof x), 0) << k;
      }
      if (within) {
        ++ties;
        EXPECT_NEAR(x, t.f, 1e-12 * t.f) << k;
      }
      if (within || x >= t.f) ++expected;
    }
    EXPECT_EQ(t.greater_equal, expected);
    EXPECT_EQ(t.p, (1.0 + expected) / 200);
  }
  // The draw has identities, and ties that rounding puts below the observed F.
  EXPECT_GT(identities, 0);
  int below = 0;
  for (int k = 0; k < 199; ++k) below += r.tests[0].permuted_f[k] < r.tests[0].f;
  EXPECT_GT(below, 0);
  EXPECT_GT(ties, 0);
}

// A non-converging eigenanalysis is a status of the result, never a stop of the run: a
// value that is not a number in the analysed data leaves the QL sweeps without convergence.
TEST(permtest, an_eigenanalysis_that_does_not_converge_is_a_status) {
  for (const std::string name : {"rda_vare", "cca_vare"}) {
    SCOPED_TRACE(name);
    analysis a = model(name);
    a.res.qbar[3] = std::numeric_limits<double>::quiet_NaN();
    const permtest_result r = permtest(a.in, a.res, all_tests(2, 1, 99));
    EXPECT_EQ(r.status, permtest_status::no_convergence);
    EXPECT_TRUE(r.tests.empty());
  }
}

namespace {

// 300 small data sets whose rows are drawn independently of each other and of X (so that
// whole rows are exchangeable and a test that permutes them is exact): n = 20 rows of 6
// species, row i of total exp(z(i)) and profile exp(g(i, j)), z and g standard normal from
// the program's generator; X two standard normal columns. The p of the overall test of each
// with 99 permutations, for RDA, for CCA re-weighted and for CCA with the weights held.
struct null_p_values {
  std::vector<double> rda, moving, fixed;
};

null_p_values p_values_under_the_null() {
  xoshiro256ss g = permutation_stream(2022, 1);
  auto uniform = [&] { return (static_cast<double>(g.next() >> 11) + 0.5) * 0x1p-53; };
  auto normal = [&] {
    const double r = std::sqrt(-2.0 * std::log(uniform()));
    return r * std::cos(6.283185307179586 * uniform());
  };
  const int n = 20, p = 6, q = 2;
  null_p_values out;
  for (int set = 0; set < 300; ++set) {
    std::vector<double> y(n * p), x(n * q);
    for (int i = 0; i < n; ++i) {
      const double total = std::exp(normal());
      for (int j = 0; j < p; ++j) y[i + j * n] = total * std::exp(normal());
    }
    for (double& v : x) v = normal();
    for (int method : {1, 2}) {
      ordination_input in;
      in.n = n, in.p = p, in.m = q, in.y = y.data(), in.ldy = n, in.x = x.data(), in.ldx = n;
      in.method = method_no(method);
      in.compute = analyses_wanted::canonical;
      const ordination_result res = ordinate(in);
      for (bool fixed : {false, true}) {
        if (method == 1 && fixed) continue;
        permtest_options o;
        o.permutations = 99;
        o.seed = static_cast<std::uint64_t>(set) + 1;
        o.first = false;
        o.fixed_weights = fixed;
        const permtest_result t = permtest(in, res, o);
        EXPECT_EQ(t.status, permtest_status::done);
        if (t.tests.empty()) continue;
        (method == 1 ? out.rda : fixed ? out.fixed : out.moving).push_back(t.tests[0].p);
      }
    }
  }
  return out;
}

// The Kolmogorov-Smirnov distance of p-values to the uniform on 1/100, ..., 1.
double ks_to_uniform(std::vector<double> p) {
  std::sort(p.begin(), p.end());
  double d = 0;
  std::size_t below = 0;
  for (int k = 1; k <= 100; ++k) {
    const double at = k / 100.0;
    while (below < p.size() && p[below] <= at + 1e-12) ++below;
    d = std::max(d, std::fabs(static_cast<double>(below) / p.size() - at));
  }
  return d;
}

}  // namespace

// Under the null hypothesis the p-values of RDA and of the re-weighted CCA are uniform (the
// distance below the 1 % critical value, 1.63 / sqrt(300) = 0.094); those of the form that
// holds the weights are not (about 0.5 on these data: far too many small p), so a form that
// held them, or any as biased, would fail here.
TEST(permtest, uniform_p_values_under_the_null_and_the_held_weights_are_not) {
  const null_p_values p = p_values_under_the_null();
  ASSERT_EQ(p.rda.size(), 300u);
  ASSERT_EQ(p.moving.size(), 300u);
  ASSERT_EQ(p.fixed.size(), 300u);
  EXPECT_LT(ks_to_uniform(p.rda), 0.094);
  EXPECT_LT(ks_to_uniform(p.moving), 0.094);
  EXPECT_GT(ks_to_uniform(p.fixed), 0.25);
}

// The two CCA forms share the observed statistics to the bit; an RDA is the same in both.
TEST(permtest, forms_of_the_weights_share_the_observed_statistics) {
  for (int method : {1, 2}) {
    const analysis a = prepare(method, read_fixture("varespec.csv"), read_fixture("varechem.csv"));
    permtest_options o;
    o.permutations = 99;
    o.by_axis = true;
    const permtest_result moving = permtest(a.in, a.res, o);
    o.fixed_weights = true;
    const permtest_result fixed = permtest(a.in, a.res, o);
    ASSERT_EQ(moving.status, permtest_status::done);
    ASSERT_EQ(fixed.tests.size(), moving.tests.size());
    bool same_permuted = true;
    for (std::size_t k = 0; k < moving.tests.size(); ++k) {
      EXPECT_EQ(fixed.tests[k].f, moving.tests[k].f) << method << " " << k;
      EXPECT_EQ(fixed.tests[k].inertia, moving.tests[k].inertia);
      EXPECT_EQ(fixed.tests[k].residual_inertia, moving.tests[k].residual_inertia);
      same_permuted = same_permuted && fixed.tests[k].permuted_f == moving.tests[k].permuted_f;
    }
    EXPECT_EQ(same_permuted, method == 1) << method;
  }
}
