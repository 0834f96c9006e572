// The program: the dialogue, then the analysis steps in their fixed order, then the
// closing line. Every routine works in the workspace obtained here once.
#include <cstdio>
#include <cstdlib>

#include "analysis/workspace.h"
#include "console/capacity.h"
#include "console/console.h"
#include "console/dialogue.h"
#include "report/run_report.h"
#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual closing{"Fin du programme.", "End of the program."};

}  // namespace

int main(int argc, char** argv) {
  console_start(argc, argv);
  static workspace w;
  if (!workspace_allocate(w, mdim)) {
    std::fputs("canordo: not enough memory for the workspace\n", stderr);
    std::exit(status_stopped);
  }
  options o;
  int n = 0, p = 0, m = 0;
  dialogue(o, n, p, m, w);

  run_settings s;
  s.lang = o.lang;
  s.iout = o.iout;
  s.method = o.method;
  s.eigmethod = o.eigmethod;
  s.compute = o.compute;
  s.printlevel = o.printlevel;
  s.scaling = o.scaling;
  s.maxcanon = o.maxcanon;
  s.maxnoncanon = o.maxnoncanon;
  report_run(s, n, p, m, w);

  empty_line(6);
  text_line(6, {pick(closing, o.lang)});
  close_channel(2);
  close_channel(o.iout);
  stop_run(nullptr, status_normal);
}
