// canordo-batch: the console program's analyses from the command line. The run reads
// the tables, has the engine compute, then writes every output file at once; any
// failure before that leaves the output folder as it was (see batch/recipe.cpp).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "batch/messages.h"
#include "batch/options.h"
#include "batch/outfiles.h"
#include "batch/recipe.h"
#include "batch/terminal.h"
#include "kernels/run_control.h"
#include "textio/channels.h"

namespace {

// Standard output written and checked: a full disk or a closed pipe is status 2.
int checked_stdout(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int err = errno;
    warn(say(msg::stdout_failed, lang, {std::strerror(err)}));
    return status == status_normal ? status_io : status;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  batch_options o;
  std::string text;
  switch (parse_options(argc, argv, o, text)) {
    case parse_outcome::done: std::fputs(text.c_str(), stdout); return checked_stdout(status_normal);
    case parse_outcome::usage: {
      // The words of the command line, as the terminal shows them: line by line, escaped.
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = shown(text.substr(start, end - start)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        start = end + 1;
      }
      return status_io;
    }
    case parse_outcome::run: break;
  }
  lang = o.lang;
  // The report channel of --report; the policy and handlers below replace the console's.
  channels_init();
  install_signal_cleanup();
  install_run_handlers();
  int status = status_normal;
  try {
    status = run_batch(o);
  } catch (const failure& f) {
    warn(f.message);
    status = f.status;
  } catch (const std::bad_alloc&) {  // the tables, their copies and the output texts
    warn(say(msg::no_memory, lang));
    status = status_stopped;
  }
  finish_run(status == status_normal);
  return checked_stdout(status);
}
