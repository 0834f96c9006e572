// CANORDO_THREADS sets the number of threads of the kernels: the report is the same
// bytes for 1, 2 and 7 threads, on a table large enough for the kernels to share work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_program.h"

namespace {

// 300 objects, 280 species (integer abundances, most of them 0), 30 variables: the
// eigenproblems are of order 280, where the reduction too is shared among threads.
std::string table() {
  const int n = 300, p = 280, m = 30;
  std::string s = std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(m) + "\n";
  unsigned x = 2026;
  auto next = [&] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      const unsigned r = next() % 100;
      s += std::to_string(r < 70 && j != i % p ? 0 : r % 17 + 1) + " ";
    }
    for (int k = 0; k < m; ++k) s += std::to_string(next() % 10000 / 100.0) + " ";
    s += "\n";
  }
  return s;
}

TEST(kernel_threads, same_report_for_any_number_of_threads) {
  const std::string data = table();
  for (int method : {1, 2})
    for (int eigmethod : {1, 2}) {
      const std::string answers = "2\n2\nreport.txt\ndata.txt\n" + std::to_string(method) + "\n" +
                                  std::to_string(eigmethod) + "\n3\n0\n1\n";
      std::string first;
      for (const char* threads : {"1", "2", "7"}) {
        ::setenv("CANORDO_THREADS", threads, 1);
        const run_result r = run_program("threads", answers, {{"data.txt", data}}, "report.txt");
        ::unsetenv("CANORDO_THREADS");
        ASSERT_EQ(r.status, 0) << r.err;
        if (first.empty())
          first = r.report;
        else
          EXPECT_TRUE(r.report == first)
              << "method " << method << ", eigen " << eigmethod << ", " << threads << " threads";
      }
      EXPECT_GT(first.size(), 100000u);
    }
}

}  // namespace
