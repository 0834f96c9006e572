// The data file: the counts record n, p, m, then one record per object holding its
// p values of Y and its m values of X, all read in free format.
#include "console/readdata.h"

#include <cmath>
#include <string>

#include "textio/channels.h"
#include "textio/listread.h"
#include "textio/texts.h"
#include "kernels/matrix.h"

namespace {

constexpr int screen = 6;
constexpr int data_unit = 2;

const bilingual prompt{"Fichier de donnees?", "Data file?"};
const bilingual same_file{"Le fichier de donnees est aussi le fichier de sortie.",
                          "The data file is also the output file."};
const bilingual echo_file{" Fichier de donnees: ", " Input file: "};
const bilingual echo_objects{" objets", " objects"};
const bilingual echo_response{" variables reponse (matrice Y) ", " response variables (matrix Y)"};
const bilingual echo_explanatory{" variables explicatives (matrice X)",
                                 " explanatory variables (matrix X)"};
const bilingual too_large{" Matrice Y trop grande. Redimensionnez le programme.",
                          " The Y matrix is too large. Redimension the program."};
const bilingual too_many_x{" La matrice X contient trop de variables explicatives (m > n).",
                           " The X matrix contains too many explanatory variables (m > n)."};
const bilingual too_few_objects{" La matrice Y contient moins de deux objets (n < 2).",
                                " The Y matrix contains fewer than two objects (n < 2)."};
const bilingual no_response{" La matrice Y ne contient aucune variable reponse (p < 1).",
                            " The Y matrix contains no response variable (p < 1)."};
const bilingual not_finite{"Valeur non finie pour ", "Value not finite for "};
const bilingual object_no{"objet no ", "object no. "};
const bilingual variable_y{", variable Y no ", ", variable Y no. "};
const bilingual variable_x{", variable X no ", ", variable X no. "};

[[noreturn]] void refuse(const bilingual& message, int lang, int iout) {
  fixed_line(iout, {lit(pick(message, lang))});
  stop_run(nullptr, status_stopped);
}

// A value that is not a finite number (1e999 read as infinity) would run through
// every later step; the run stops naming its object and variable.
void check_finite(int i, const mat& M, int count, const bilingual& variable, int lang, int iout) {
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(M(i, j))) {
      text_line(iout, {pick(not_finite, lang), pick(object_no, lang), i, pick(variable, lang), j});
      stop_run(nullptr, status_stopped);
    }
}

}  // namespace

void readdata(int& n, int& p, int& m, const int& mdim, double* y, double* x, const int& lang,
              const int& iout) {
  text_line(screen, {pick(prompt, lang)});
  std::string name;
  read_file_name(name);
  open_by_name(data_unit, name);

  // Nothing has been written to a report file yet: refuse to overwrite the data.
  if (report_is_data_file()) {
    text_line(screen, {pick(same_file, lang)});
    stop_run(nullptr, status_stopped);
  }
  release_report();

  // Counts that the record does not supply stay 0.
  n = 0;
  p = 0;
  m = 0;
  list_begin(data_unit);
  list_int(n);
  list_int(p);
  list_int(m);
  list_end();

  fixed_line(iout,
             {nl(), lit(pick(echo_file, lang)), tfield(30), nl(), ifield(6),
              lit(pick(echo_objects, lang)), nl(), ifield(6), lit(pick(echo_response, lang)),
              nl(), ifield(6), lit(pick(echo_explanatory, lang))},
             {name, n, p, m});

  if (n > mdim || p > mdim) refuse(too_large, lang, iout);
  if (m > n) refuse(too_many_x, lang, iout);
  // The analyses divide by n - 1 and need a response variable.
  if (n < 2) refuse(too_few_objects, lang, iout);
  if (p < 1) refuse(no_response, lang, iout);

  mat Y{y, mdim}, X{x, mdim};
  for (int i = 1; i <= n; ++i) {
    list_begin(data_unit);
    for (int j = 1; j <= p; ++j) list_real(Y(i, j));
    for (int k = 1; k <= m; ++k) list_real(X(i, k));
    list_end();
    check_finite(i, Y, p, variable_y, lang, iout);
    check_finite(i, X, m, variable_x, lang, iout);
  }
}
