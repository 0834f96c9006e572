// The program: the dialogue, then the analysis steps in their fixed order, then the
// closing line. Every routine works in the workspace obtained here once.
#include "dialogue/channels.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts.h"
#include "dialogue/workspace.h"

namespace {

const bilingual closing{"Fin du programme.", "End of the program."};

}  // namespace

int main() {
  channels_init();
  static workspace w;
  workspace_allocate(w);
  options o;
  int n = 0, p = 0, m = 0;
  dialogue(o, n, p, m, w);

  empty_line(6);
  text_line(6, {pick(closing, o.lang)});
  close_channel(2);
  close_channel(o.iout);
  stop_run(nullptr, status_normal);
}
