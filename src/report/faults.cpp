/*
 * Turns a fault into a message in the chosen language and ends the run. The switch on the kind
 * picks the text and the number that goes with it, of an object, a variable or both; a value that
 * is not finite goes on to a second switch, on f.what. A negative eigenvalue is written to the
 * screen instead of iout, and the kinds without a text here only end the run.
 */
#include "report/faults.h"

#include "textio/channels.h"
#include "textio/texts.h"

namespace {

constexpr int screen = unit_screen;

const bilingual variance_zero{"Variance nulle pour ", "Variance = 0 for "};
const bilingual variable_x{"variable X no ", "variable X no. "};
const bilingual negative_value{"Valeur negative dans Y pour ", "Negative value in Y for "};
const bilingual sum_zero{"Somme nulle pour ", "Sum = 0 for "};
const bilingual object_no{"objet no ", "object no. "};
const bilingual and_variable_y{", variable Y no ", ", variable Y no. "};
const bilingual variable_y{"variable Y no ", "variable Y no. "};

const bilingual variance_overflow{"Variance non finie (depassement) pour ",
                                  "Variance not finite (overflow) for "};
const bilingual total_rda_overflow{"Somme des carres de Y non finie (depassement)",
                                   "Sum of squares of Y not finite (overflow)"};
const bilingual total_cca_overflow{"Inertie totale non finie (depassement)",
                                   "Total inertia not finite (overflow)"};
const bilingual row_sum_overflow{"Somme non finie (depassement) pour ",
                                 "Sum not finite (overflow) for "};
const bilingual table_sum_overflow{"Somme de Y non finie (depassement)",
                                   "Sum of Y not finite (overflow)"};

const bilingual negative_eigenvalue{" La valeur propre", " Eigenvalue"};
const bilingual is_negative{" est negative (", " is negative ("};
// The French sentence runs on into recompute_end, so the two must be written one after the other.
const bilingual recompute{") -- Recalculez par la decomposition en valeurs ",
                          ") -- Recompute using singular value decomposition."};
const bilingual recompute_end{"singulieres.", ""};

// Chooses the text from f.what and, when that does not settle it, from f.object.
[[noreturn]] void overflow(int iout, int lang, const fault& f) {
  switch (f.what) {
    case overflow_kind::variance_x:
      stop_with_line(iout, {pick(variance_overflow, lang), pick(variable_x, lang), f.variable},
                     status_stopped);
    case overflow_kind::total_rda:
      stop_with_line(iout, {pick(total_rda_overflow, lang)}, status_stopped);
    case overflow_kind::total_cca:
      stop_with_line(iout, {pick(total_cca_overflow, lang)}, status_stopped);
    // table_sum covers the sum of one row as well as that of the whole table, so the choice is
    // left to the test on f.object below.
    case overflow_kind::table_sum:
    case overflow_kind::none:
      break;
  }
  // Object 4 gives the message for the sum of that object's row; object 0 gives the one for the
  // whole of Y.
  if (f.object > 0)
    stop_with_line(iout, {pick(row_sum_overflow, lang), pick(object_no, lang), f.object},
                   status_stopped);
  stop_with_line(iout, {pick(table_sum_overflow, lang)}, status_stopped);
}

}  // namespace

void stop_on_fault(int iout, int lang, const fault& f) {
  switch (f.kind) {
    case fault_kind::variance_zero:
      stop_with_line(iout, {pick(variance_zero, lang), pick(variable_x, lang), f.variable},
                     status_stopped);
    case fault_kind::negative_value:
      stop_with_line(iout,
                     {pick(negative_value, lang), pick(object_no, lang), f.object,
                      pick(and_variable_y, lang), f.variable},
                     status_stopped);
    case fault_kind::empty_row:
      stop_with_line(iout, {pick(sum_zero, lang), pick(object_no, lang), f.object},
                     status_stopped);
    case fault_kind::empty_column:
      stop_with_line(iout, {pick(sum_zero, lang), pick(variable_y, lang), f.variable},
                     status_stopped);
    // overflow does not return, so no break is needed and control cannot run on into the
    // eigenvalue message.
    case fault_kind::not_finite:
      overflow(iout, lang, f);
    case fault_kind::negative_eigenvalue:
      // The values fill the fields in order: f.variable, which here holds the number of the
      // eigenvalue, then f.value. A fault with 2 and -0.5 reports eigenvalue 2, with -0.5 between
      // the brackets.
      fixed_line(screen,
                 {nl(), lit(pick(negative_eigenvalue, lang)), ifield(3),
                  lit(pick(is_negative, lang)), dfield(10, 5), lit(pick(recompute, lang)),
                  lit(pick(recompute_end, lang))},
                 {f.variable, f.value});
      stop_run(nullptr, status_stopped);
    case fault_kind::bad_counts:
    // The console's kernels stop or pause through the run policy, and its workspace is
    // had before the dialogue: these come only from the whole-analysis function.
    case fault_kind::out_of_memory:
    case fault_kind::singular_matrix:
    case fault_kind::ql_no_convergence:
    case fault_kind::svd_no_convergence:
    // Even a fault of kind none ends the run, so a caller must test the fault before calling.
    case fault_kind::none:
      break;
  }
  // Reached by the kinds that break out of the switch: it keeps the [[noreturn]] promise for them,
  // with the same status as the others.
  stop_run(nullptr, status_stopped);
}
