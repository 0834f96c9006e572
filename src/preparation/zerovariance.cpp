/*
 * Writes one line naming variable k in the language picked by lang, then ends the run, so callers
 * never regain control.
 */
#include "preparation/zerovariance.h"

#include "dialogue/channels.h"
#include "dialogue/texts.h"

namespace {

const bilingual variance_zero{"Variance nulle pour ", "Variance = 0 for "};
const bilingual variable_x{"variable X no ", "variable X no. "};

}  // namespace

void zero_variance_stop(int k, int lang, int iout) {
  text_line(iout, {pick(variance_zero, lang), pick(variable_x, lang), k});
  stop_run(nullptr, status_stopped);
}
