#include "report/opening.h"

#include "analysis/steps.h"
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

}  // namespace

void report_banner(line_sink& out, int lang) {
  text_line(out, {pick(banner, lang)});
  text_line(out, {author});
}

void report_data_summary(line_sink& out, int lang, const std::string& name, int n, int p, int m) {
  fixed_line(out,
             {nl(), lit(pick(echo_file, lang)), tfield(30), nl(), ifield(6),
              lit(pick(echo_objects, lang)), nl(), ifield(6), lit(pick(echo_response, lang)),
              nl(), ifield(6), lit(pick(echo_explanatory, lang))},
             {name, n, p, m});
}

void report_axis_counts(line_sink& out, int lang, int maxcanon, int maxnoncanon) {
  fixed_line(out, {lit(pick(maxcanon_text, lang)), ifield(3)}, {maxcanon});
  fixed_line(out, {lit(pick(maxnoncanon_text, lang)), ifield(3)}, {maxnoncanon});
}

namespace {

// The opening's lines up to the analysis: banner, data summary, largest numbers of axes.
void opening(line_sink& out, int lang, ordination_method method, const std::string& data_name, int n, int p, int m) {
  report_banner(out, lang);
  report_data_summary(out, lang, data_name, n, p, m);
  empty_line(out);  // after the data file on a file, after the method on the screen
  int maxcanon = 0, maxnoncanon = 0;
  axis_counts(method, n, p, m, maxcanon, maxnoncanon);
  report_axis_counts(out, lang, maxcanon, maxnoncanon);
  empty_line(out);  // after the counts on a file, after the scaling on the screen
}

}  // namespace

fault report_whole_run(line_sink& out, const std::string& data_name, run_settings s, int n,
                       int p, int m, workspace& w) {
  report_banner(out, s.lang);
  report_data_summary(out, s.lang, data_name, n, p, m);
  empty_line(out);  // after the data file on a file, after the method on the screen
  axis_counts(s.method, n, p, m, s.maxcanon, s.maxnoncanon);
  report_axis_counts(out, s.lang, s.maxcanon, s.maxnoncanon);
  empty_line(out);  // after the counts on a file, after the scaling on the screen
  report_observer observer(out, s, n, p, m);
  ordination_result r;
  ordinate_steps(w, run_input(s, n, p, m), observer, r);
  return r.refused;
}

void report_result(line_sink& out, int lang, ordination_method method, scaling_type scaling,
                   const std::string& data_name, int n, int p, int m,
                   const ordination_result& r) {
  opening(out, lang, method, data_name, n, p, m);
  report_analyses(out, lang, method, scaling, n, p, m, r);
}
