// The CSV reader's peak memory: a seeded table of integers (20,000 sites x 500 species
// by default, about 29 MB of text) read once; the peak resident size beyond the text is
// set against the size of its numbers as doubles.
//   csv_bench [sites species]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/csv.h"

namespace {

long peak_kb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 2 ? std::atol(argv[1]) : 20000, p = argc > 2 ? std::atol(argv[2]) : 500;
  std::string text = "\"\"";
  for (long j = 0; j < p; ++j) text += ",\"sp" + std::to_string(j) + "\"";
  text += '\n';
  unsigned long long state = 12345;
  for (long i = 0; i < n; ++i) {
    text += "\"s" + std::to_string(i) + "\"";
    for (long j = 0; j < p; ++j) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      text += "," + std::to_string((state >> 33) % 100);
    }
    text += '\n';
  }
  const long before = peak_kb();
  csv_table t;
  csv_fault f;
  if (!read_csv(text, 0, t, f)) return 1;
  const long after = peak_kb();
  const double numbers = static_cast<double>(n) * p * sizeof(double) / 1024;
  std::printf("text %.1f MB, numbers %.1f MB as doubles, peak growth while reading %.1f MB (%.2f times the numbers)\n",
              text.size() / 1048576.0, numbers / 1024, (after - before) / 1024.0, (after - before) / numbers);
  return 0;
}
