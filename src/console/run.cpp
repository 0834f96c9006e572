#include "console/run.h"

#include <new>
#include <vector>

#include "analysis/ordinate.h"
#include "kernels/run_control.h"
#include "report/faults.h"
#include "textio/channels.h"
#include "textio/sink.h"

namespace {

// The report as the steps complete; the console's kernels stop or pause through the run
// policy, and collinear variables are named on the screen before the pause.
class console_observer : public report_observer {
 public:
  using report_observer::report_observer;
  kernel_failures failures() const override { return kernel_failures::through_policy; }
  bool collinear(const std::vector<int>& found) override {
    write_lines(unit_screen, collinear_lines(s_.lang, found));
    pause_run("Singular matrix.");  // returns only when the run goes on
    return true;
  }
};

}  // namespace

void console_run(const run_settings& s, int iout, int n, int p, int m, workspace& w) {
  channel_sink report(iout);
  console_observer observer(report, s, n, p, m);
  ordination_result r;
  try {
    ordinate_steps(w, run_input(s, n, p, m), observer, r);
  } catch (const std::bad_alloc&) {
    // The workspace was had before the dialogue: only the steps' small vectors (the
    // weights, the numbers of the variables) are had now.
    write_stderr("canordo: not enough memory\n");
    stop_run(nullptr, status_stopped);
  }
  if (r.refused) stop_on_fault(iout, s.lang, r.refused);
}

void stop_on_fault(int iout, int lang, const fault& f) {
  const fault_message message = fault_text(lang, f);
  if (message.lines.empty()) stop_run(nullptr, status_stopped);
  stop_with_lines(message.on_screen ? unit_screen : iout, message.lines, status_stopped);
}
