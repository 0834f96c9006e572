// Timings of the permutation tests (not a test): vegan's varespec ~ varechem by RDA and
// CCA, overall and axis by axis, and the overall test of a generated 500 x 500 table with
// m = 50, each with 999 permutations, on one thread and on all cores. Prints the median
// wall time of RUNS runs and the F and p of each, for comparison with vegan
// (bench/perm_vegan.R times the same tests).
//   usage: perm_bench FIXTURES_DIR DATA_FILE [RUNS [ONLY [THREADS]]]
//   FIXTURES_DIR: tests/fixtures/vegan; DATA_FILE: canordo_gendata 500 500 50 1; ONLY: run
//   only the tests whose name holds this text; THREADS: "1" for one thread alone.
//   Environment: TILE_SET=k runs the k-th tile set of this processor (0 the baseline).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/permtest.h"
#include "analysis/permtest_tiles.h"

namespace {

struct table {
  int n = 0, cols = 0;
  std::vector<double> v;  // column by column
};

table read_csv(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "perm_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::stringstream s(line);
    std::string cell;
    std::getline(s, cell, ',');  // the object's name
    while (std::getline(s, cell, ',')) row.push_back(std::strtod(cell.c_str(), nullptr));
    rows.push_back(row);
  }
  table t;
  t.n = static_cast<int>(rows.size());
  t.cols = static_cast<int>(rows[0].size());
  t.v.resize(static_cast<size_t>(t.n) * t.cols);
  for (int i = 0; i < t.n; ++i)
    for (int j = 0; j < t.cols; ++j) t.v[i + static_cast<size_t>(j) * t.n] = rows[i][j];
  return t;
}

// The console program's data file: n p m, then per object p values of Y and m of X.
void read_data(const std::string& path, table& y, table& x) {
  std::ifstream in(path);
  int n, p, m;
  if (!(in >> n >> p >> m)) {
    std::fprintf(stderr, "perm_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  y = {n, p, std::vector<double>(static_cast<size_t>(n) * p)};
  x = {n, m, std::vector<double>(static_cast<size_t>(n) * m)};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) in >> y.v[i + static_cast<size_t>(j) * n];
    for (int k = 0; k < m; ++k) in >> x.v[i + static_cast<size_t>(k) * n];
  }
}

// The engine's analysis of y and x (the tables outlive it: the input points into them).
struct analysis {
  ordination_input in;
  ordination_result res;
};

analysis prepare(ordination_method method, const table& y, const table& x) {
  analysis a;
  a.in.n = y.n;
  a.in.p = y.cols;
  a.in.m = x.cols;
  a.in.y = y.v.data();
  a.in.ldy = y.n;
  a.in.x = x.v.data();
  a.in.ldx = y.n;
  a.in.method = method;
  a.res = ordinate(a.in);
  return a;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string only;   // run only the tests whose name holds this
bool one_thread = false;

// mode 0: the overall test, 1: the first axis, 2: by axis.
void run(const char* name, const analysis& a, int mode, int runs) {
  if (std::string(name).find(only) == std::string::npos) return;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  double t1 = 0, tn = 0;
  permtest_result last;
  for (int threads : {1, cores}) {
    if (threads != 1 && one_thread) continue;
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
      permtest_options o;
      o.permutations = 999;
      o.seed = 2011;
      o.threads = threads;
      o.overall = mode == 0;
      o.first = mode == 1;
      o.by_axis = mode == 2;
      const auto start = std::chrono::steady_clock::now();
      last = permtest(a.in, a.res, o);
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(end - start).count());
    }
    (threads == 1 ? t1 : tn) = median(times);
  }
  std::printf("%-34s %10.4f %10.4f %3d", name, t1, tn, cores);
  for (size_t i = 0; i < std::min<size_t>(last.tests.size(), 2); ++i)
    std::printf("   F%d %.6g p %.3f", last.tests[i].axis, last.tests[i].f, last.tests[i].p);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: perm_bench FIXTURES_DIR DATA_FILE [RUNS [ONLY [THREADS]]]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  if (argc > 4) only = argv[4];
  one_thread = argc > 5 && std::string(argv[5]) == "1";
  // TILE_SET=k runs the k-th tile set the processor has (0 the baseline) in place of the last.
  if (const char* text = std::getenv("TILE_SET")) {
    const int k = std::atoi(text);
    if (k < 0 || k >= tile_set_count()) {
      std::fprintf(stderr, "perm_bench: this processor has tile sets 0 to %d\n", tile_set_count() - 1);
      return 2;
    }
    use_tile_set(k);
    std::printf("tile set %s\n", tile_set_at(k).name);
  }
  const table spec = read_csv(dir + "/varespec.csv"), chem = read_csv(dir + "/varechem.csv");
  table y, x;
  read_data(argv[2], y, x);
  std::printf("%-34s %10s %10s %3s\n", "test (999 permutations)", "1 thread", "all", "T");
  const analysis rda = prepare(ordination_method::rda, spec, chem), cca = prepare(ordination_method::cca, spec, chem);
  run("rda varespec ~ varechem, overall", rda, 0, runs);
  run("rda varespec ~ varechem, by axis", rda, 2, runs);
  run("cca varespec ~ varechem, overall", cca, 0, runs);
  run("cca varespec ~ varechem, by axis", cca, 2, runs);
  char name[64];
  const analysis big_rda = prepare(ordination_method::rda, y, x), big_cca = prepare(ordination_method::cca, y, x);
  std::snprintf(name, sizeof name, "rda %dx%d m=%d, overall", y.n, y.cols, x.cols);
  run(name, big_rda, 0, runs);
  std::snprintf(name, sizeof name, "rda %dx%d m=%d, first axis", y.n, y.cols, x.cols);
  run(name, big_rda, 1, std::max(1, runs / 2));
  std::snprintf(name, sizeof name, "cca %dx%d m=%d, overall", y.n, y.cols, x.cols);
  run(name, big_cca, 0, std::max(1, runs / 2));
  std::snprintf(name, sizeof name, "cca %dx%d m=%d, first axis", y.n, y.cols, x.cols);
  run(name, big_cca, 1, std::max(1, runs / 2));
  return 0;
}
