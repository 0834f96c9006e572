/*
 * Turns a fault record into the message for the user, in the language asked for. fault_text
 * selects by the kind of fault and builds most messages through line(), while overflow() makes a
 * second selection for values that are not finite. Which of the record's object, variable and
 * value fields are read depends on the kind, so whoever fills the record must set those its kind
 * needs.
 */
#include "report/faults.h"

#include "textio/format.h"
#include "textio/texts.h"

namespace {

// The pieces end in a space where a number or another piece follows, since they are joined in
// sequence.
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
const bilingual recompute{") -- Recalculez par la decomposition en valeurs ",
                          ") -- Recompute using singular value decomposition."};
// Continues the French sentence of recompute, which breaks off after "valeurs "; the two must stay
// adjacent in the format.
const bilingual recompute_end{"singulieres.", ""};

// A message of one line from its items.
fault_message line(std::initializer_list<item> items) {
  fault_message m;
  format_text_line(m.lines, items);
  return m;
}

// Chooses the text by what overflowed; a kind with no return of its own in the switch is settled
// by the object number below.
fault_message overflow(int lang, const fault& f) {
  switch (f.what) {
    case overflow_kind::variance_x:
      return line({pick(variance_overflow, lang), pick(variable_x, lang), f.variable});
    case overflow_kind::total_rda:
      return line({pick(total_rda_overflow, lang)});
    case overflow_kind::total_cca:
      return line({pick(total_cca_overflow, lang)});
    case overflow_kind::table_sum:
    case overflow_kind::none:
      break;
  }
  // An object number above 0 means the sum of one row: object 7 gives the row text with 7, object
  // 0 the text for the whole table.
  if (f.object > 0) return line({pick(row_sum_overflow, lang), pick(object_no, lang), f.object});
  return line({pick(table_sum_overflow, lang)});
}

}  // namespace

fault_message fault_text(int lang, const fault& f) {
  switch (f.kind) {
    case fault_kind::variance_zero:
      return line({pick(variance_zero, lang), pick(variable_x, lang), f.variable});
    case fault_kind::negative_value:
      return line({pick(negative_value, lang), pick(object_no, lang), f.object,
                   pick(and_variable_y, lang), f.variable});
    case fault_kind::empty_row:
      return line({pick(sum_zero, lang), pick(object_no, lang), f.object});
    case fault_kind::empty_column:
      return line({pick(sum_zero, lang), pick(variable_y, lang), f.variable});
    case fault_kind::not_finite:
      return overflow(lang, f);
    case fault_kind::negative_eigenvalue: {
      fault_message m;
      // Unlike the other messages, this one goes through a fixed format: the two values fill the
      // two numeric fields in order. Here variable holds the number of the eigenvalue and value
      // the eigenvalue itself.
      format_fixed(m.lines,
                   {nl(), lit(pick(negative_eigenvalue, lang)), ifield(3),
                    lit(pick(is_negative, lang)), dfield(10, 5), lit(pick(recompute, lang)),
                    lit(pick(recompute_end, lang))},
                   {f.variable, f.value});
      // Of the messages built here, only this one sets the flag.
      m.on_screen = true;
      return m;
    }
    case fault_kind::bad_counts:
    // The console's kernels stop or pause through the run policy, and its workspace is
    // had before the dialogue: these come only from the whole-analysis function.
    case fault_kind::out_of_memory:
    case fault_kind::singular_matrix:
    case fault_kind::ql_no_convergence:
    case fault_kind::svd_no_convergence:
    case fault_kind::none:
      break;
  }
  // Kinds without a text give an empty-initialised message, not an error. The switch has no
  // default label, so a new kind without a case would also end here.
  return {};
}
