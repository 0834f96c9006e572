#include "report/opening.h"

#include <algorithm>
#include <climits>

#include "report/run_report.h"
#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual banner{"Ordination lineaire et analyse canonique",
                       "Linear ordination and canonical analysis"};
const char* const author = "Elodie Marchetant, Universite de Valombre";
const bilingual echo_file{" Fichier de donnees: ", " Input file: "};
const bilingual echo_objects{" objets", " objects"};
const bilingual echo_response{" variables reponse (matrice Y) ", " response variables (matrix Y)"};
const bilingual echo_explanatory{" variables explicatives (matrice X)",
                                 " explanatory variables (matrix X)"};
const bilingual maxcanon_text{" Nombre max. de valeurs propres canoniques =",
                              " Maximum number of canonical eigenvalues ="};
const bilingual maxnoncanon_text{" Nombre max. de valeurs propres non canoniques =",
                                 " Maximum number of non-canonical eigenvalues ="};

int smallest(long long a, long long b) {
  return static_cast<int>(std::max<long long>(std::min(a, b), INT_MIN));
}
int smallest(long long a, long long b, long long c) { return smallest(a, std::min(b, c)); }

}  // namespace

void report_banner(int iout, int lang) {
  text_line(iout, {pick(banner, lang)});
  text_line(iout, {author});
}

void report_data_summary(int iout, int lang, const std::string& name, int n, int p, int m) {
  fixed_line(iout,
             {nl(), lit(pick(echo_file, lang)), tfield(30), nl(), ifield(6),
              lit(pick(echo_objects, lang)), nl(), ifield(6), lit(pick(echo_response, lang)),
              nl(), ifield(6), lit(pick(echo_explanatory, lang))},
             {name, n, p, m});
}

void report_axis_counts(int iout, int lang, int maxcanon, int maxnoncanon) {
  fixed_line(iout, {lit(pick(maxcanon_text, lang)), ifield(3)}, {maxcanon});
  fixed_line(iout, {lit(pick(maxnoncanon_text, lang)), ifield(3)}, {maxnoncanon});
}

void axis_counts(int method, int n, int p, int m, int& maxcanon, int& maxnoncanon) {
  const long long ln = n, lp = method == 1 ? p : p - 1LL, lm = m;
  maxcanon = smallest(lp, lm, ln - 1);
  maxnoncanon = smallest(lp, ln - 1);
}

void report_whole_run(const std::string& data_name, run_settings s, int n, int p, int m,
                      workspace& w) {
  const int iout = s.iout;
  report_banner(iout, s.lang);
  report_data_summary(iout, s.lang, data_name, n, p, m);
  if (iout == unit_report) empty_line(iout);
  if (iout == unit_screen) empty_line(iout);
  axis_counts(s.method, n, p, m, s.maxcanon, s.maxnoncanon);
  report_axis_counts(iout, s.lang, s.maxcanon, s.maxnoncanon);
  if (iout == unit_report) empty_line(iout);
  if (iout == unit_screen) empty_line(iout);
  report_run(s, n, p, m, w);
}
