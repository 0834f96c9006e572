#include "batch/report_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "report/opening.h"
#include "textio/channels.h"
#include "textio/sink.h"

bool write_report(const batch_run& run, const std::string& data_name, output_file& f,
                  const std::string& folder, std::string& error) {
  const int fd = create_temporary(f, folder);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The channel is given the open file: no name of the report is involved.
  open_report_descriptor(fd, f.temporary);
  release_report();
  // The data summary shows the name as the console would have read it: a text of 79
  // characters, of which the summary's field takes the first 30.
  std::string name = data_name.substr(0, std::min<std::size_t>(data_name.size(), name_length));
  name.resize(name_length, ' ');
  channel_sink report(unit_report);
  report_result(report, run.options.lang, run.options.method, run.options.scaling, name,
                run.n, run.p, run.m, run.result);
  close_channel(unit_report);
  f.written = true;
  return true;
}
