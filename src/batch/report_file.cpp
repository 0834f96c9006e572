#include "batch/report_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "analysis/workspace.h"
#include "report/opening.h"
#include "report/run_report.h"
#include "textio/channels.h"

bool write_report(const batch_run& run, const double* y, const double* x, const std::string& data_name,
                  output_file& f, const std::string& folder, std::string& error) {
  const int fd = create_temporary(f, folder);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  open_report_descriptor(fd, f.temporary);
  release_report();
  workspace w;
  const int n = run.n, p = run.p, m = run.m;
  if (!workspace_allocate(w, std::max(n, p))) throw std::bad_alloc();
  for (int j = 0; j < p; ++j)
    std::copy_n(y + static_cast<std::size_t>(j) * n, n, w.y + static_cast<std::size_t>(j) * w.ld);
  for (int k = 0; k < m; ++k)
    std::copy_n(x + static_cast<std::size_t>(k) * n, n, w.x + static_cast<std::size_t>(k) * w.ld);
  run_settings s;
  s.lang = run.options.lang;
  s.iout = 7;
  s.method = run.options.method;
  s.eigmethod = run.options.eigmethod;
  s.compute = m > 0 ? run.options.compute : 3;
  s.printlevel = 0;
  s.scaling = run.options.scaling;
  std::string name = data_name.substr(0, std::min<std::size_t>(data_name.size(), name_length));
  name.resize(name_length, ' ');
  report_whole_run(name, s, n, p, m, w);
  close_channel(7);
  workspace_free(w);
  f.written = true;
  return true;
}
