#include "batch/report_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "report/opening.h"
#include "textio/channels.h"
#include "textio/sink.h"

namespace {

// The report's lines into an output file's text sink.
class file_lines : public line_sink {
 public:
  explicit file_lines(text_sink& to) : to_(to) {}
  void write(const std::string& lines) override { to_.append(lines); }

 private:
  text_sink& to_;
};

}  // namespace

bool write_report(const batch_run& run, const std::string& data_name, output_file& f,
                  const std::string& folder, std::string& error) {
  // The data summary shows the name as the console would have read it: a text of 79
  // characters, of which the summary's field takes the first 30.
  std::string name = data_name.substr(0, std::min<std::size_t>(data_name.size(), name_length));
  name.resize(name_length, ' ');
  f.stream = [&](text_sink& text) {
    file_lines report(text);
    report_result(report, run.options.lang, run.options.method, run.options.scaling, name,
                  run.n, run.p, run.m, run.result);
  };
  int err = 0;
  const bool ok = write_temporary(f, folder, err);
  f.stream = nullptr;  // written: the result it read may change after
  if (!ok) error = std::strerror(err);
  return ok;
}
