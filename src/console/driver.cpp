// The program: the dialogue, then the analysis steps in their fixed order, then the
// closing line. Every routine works in the workspace obtained here once.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/workspace.h"
#include "console/capacity.h"
#include "console/console.h"
#include "console/dialogue.h"
#include "console/run.h"
#include "kernels/threads.h"
#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual closing{"Fin du programme.", "End of the program."};

// CANORDO_THREADS=N sets the number of threads of the kernels (a positive whole
// number; anything else leaves the default, the cores the process may run on). The
// results are the same bits for every number.
void threads_from_environment() {
  const char* text = std::getenv("CANORDO_THREADS");
  if (!text || !*text) return;
  int n = 0;
  const char* end = text + std::strlen(text);
  const auto r = std::from_chars(text, end, n);
  if (r.ec == std::errc() && r.ptr == end && n >= 1) set_kernel_threads(n);
}

// Starts the kernels' pool: one call with a part for every thread.
void start_kernel_threads() {
  run_parts(kernel_threads(), [](void*, int) {}, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  console_start(argc, argv);
  threads_from_environment();
  // The kernels' threads, started now with the ending signals blocked: a signal is then
  // always handled on this thread, never while another writes a channel.
  with_ending_signals_blocked([] { start_kernel_threads(); });
  static workspace w;
  if (!workspace_allocate(w, mdim)) {
    std::fputs("canordo: not enough memory for the workspace\n", stderr);
    std::exit(status_stopped);
  }
  options o;
  int n = 0, p = 0, m = 0;
  dialogue(o, n, p, m, w);

  console_run(settings_of(o), o.iout, n, p, m, w);

  empty_line(unit_screen);
  text_line(unit_screen, {pick(closing, o.lang)});
  close_channel(unit_data);
  close_channel(o.iout);
  stop_run(nullptr, status_normal);
}
