// The questions of a run, in their fixed order, each asked again until its answer
// is in range. Menus go to the screen; the banner and the two maximum eigenvalue
// counts go to the report channel.
#include "console/dialogue.h"

#include <string>

#include "textio/channels.h"
#include "textio/sink.h"
#include "textio/texts.h"
#include "console/console.h"
#include "console/readdata.h"
#include "analysis/steps.h"
#include "report/opening.h"

namespace {

constexpr int screen = unit_screen;

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

const bilingual dest_menu[] = {
    {" Ecrire les resultats", " Write results"},
    {"   (1) A l'ecran", "   (1) To the screen"},
    {"   (2) Dans un fichier", "   (2) To an output file"}};
const bilingual output_name_question{"Nom du fichier de sortie?", "Name of the output file?"};
const bilingual output_name_echo{"Fichier de sortie: ", "Output file: "};
const bilingual output_in_use{"Le fichier de sortie est utilise par une autre execution.",
                              "The output file is in use by another run."};
// The report file is the program's own standard input, output or error.
const bilingual output_is_stream[] = {
    {"Le fichier de sortie est aussi l'entree standard.",
     "The output file is also the standard input."},
    {"Le fichier de sortie est aussi la sortie standard.",
     "The output file is also the standard output."},
    {"Le fichier de sortie est aussi la sortie d'erreur standard.",
     "The output file is also the standard error."}};
const bilingual method_menu[] = {
    {" Methode d'ordination:", " Ordination method:"},
    {"   (1) ACR (analyse canonique de redondance), ou ACP si m = 0",
     "   (1) RDA (redundancy analysis), or PCA if m = 0"},
    {"   (2) ACC (analyse canonique des correspondances), ou AFC si m = 0",
     "   (2) CCA (canonical correspondence analysis), or  CA if m = 0"}};
const bilingual eigmethod_menu[] = {
    {" Methode d'analyse d'inertie: ", " Method of eigenanalysis: "},
    {"   (1) Householder", "   (1) Householder"},
    {"   (2) Decomposition en valeurs singulieres", "   (2) Singular value decomposition (SVD)"}};
const bilingual compute_menu[] = {
    {" Calculs a realiser: ", " Compute the following: "},
    {"   (1) Analyse canonique", "   (1) Canonical analysis"},
    {"   (2) Analyse de la matrice des residus", "   (2) Analysis of the residual matrix"},
    {"   (3) Les deux", "   (3) Both"}};
const bilingual printlevel_menu[] = {
    {" Impression des resultats intermediaires?", " Print intermediate calculation results?"},
    {"   (0) Aucun resultat intermediaire", "   (0) None"},
    {"   (1) Matrices Q-bar (ou Y centree, en ACR) et X centree reduite",
     "   (1) Matrices Q-bar (or Y centred, in RDA) and X standardized,"},
    {"   (2) Matrices Y^ (prevue par les regressions) et Yres (residus)",
     "   (2) Matrices Y^ (fitted to regressions) and Yres (residuals)"},
    {"   (3) Matrices U et U^ (en AFC-ACC)", "   (3) Matrices U and U^ (in CA-CCA)"},
    {"   (4) Toutes ces matrices", "   (4) All of these matrices"}};
const bilingual scaling_menu_rda[] = {
    {" Cadrage des lignes et des colonnes:", " Scaling of rows and columns:"},
    {"   (1) Distances entre objets preservees",
     "   (1) Distance biplot: distances among objects approximate Euclidean distances"},
    {"   (2) Correlations entre variables preservees",
     "   (2) Correlation biplot: angles reflect correlations among variables"}};
const bilingual scaling_menu_cca[] = {
    {" Cadrage des lignes et des colonnes:", " Scaling of rows and columns:"},
    {"   (1) Lignes-sites (mat. F) au centroide des colonnes-especes (mat. V)",
     "   (1) Row-sites (mat. F) at centroids of column-species (mat. V)"},
    {"   (2) Colonnes-especes (mat. F-hat) au centroide des lignes-sites (mat. V-hat)",
     "   (2) Column-species (mat. F-hat) at centroids of row-sites (mat. V-hat)"}};

// A menu: an empty line, then one line per text.
template <std::size_t N>
void menu(const bilingual (&lines)[N], int lang) {
  std::string s = "\n";
  for (const bilingual& t : lines) {
    s += pick(t, lang);
    s += '\n';
  }
  write_lines(screen, s);
}

// Asks a menu question until the answer lies in lo..hi.
template <std::size_t N>
void ask(const bilingual (&lines)[N], int lang, int& v, int lo, int hi) {
  do {
    menu(lines, lang);
    read_answer(v);
  } while (!in_range(v, lo, hi));
}


// The menus' numbers as the analysis's choices.
ordination_method method_of(int answer) {
  return answer == 1 ? ordination_method::rda : ordination_method::cca;
}

}  // namespace

printed_matrices printed_at(int level) {
  printed_matrices print;
  print.prepared = level == 1 || level == 4;
  print.regression = level == 2 || level == 4;
  print.eigenvectors = level >= 3;
  return print;
}

run_settings settings_of(const options& o) {
  run_settings s;
  s.lang = o.lang;
  s.method = method_of(o.method);
  s.eigmethod = o.eigmethod == 1 ? eigen_route::householder_ql : eigen_route::svd;
  // Without explanatory variables the question is not asked: both, as without a choice.
  s.compute = o.compute == 1   ? analyses_wanted::canonical
              : o.compute == 2 ? analyses_wanted::residuals
                               : analyses_wanted::both;
  s.print = printed_at(o.printlevel);
  s.scaling = o.scaling == 1 ? scaling_type::sites : scaling_type::species;
  s.maxcanon = o.maxcanon;
  s.maxnoncanon = o.maxnoncanon;
  return s;
}

void dialogue(options& o, int& n, int& p, int& m, workspace& w) {
  // Language: three lines, asked again until 1 or 2.
  do {
    text_line(screen, {"Langue / Language"});
    text_line(screen, {"  (1) Francais"});
    text_line(screen, {"  (2) English"});
    read_answer(o.lang);
  } while (!in_range(o.lang, 1, 2));
  const int lang = o.lang;

  // Report destination; an empty line follows every answer, valid or not.
  int destination = unanswered;
  do {
    menu(dest_menu, lang);
    read_answer(destination);
    empty_line(screen);
  } while (!in_range(destination, 1, 2));

  if (destination == 1) {
    o.iout = unit_screen;
  } else {
    o.iout = unit_report;
    std::string name;
    text_line(screen, {pick(output_name_question, lang)});
    if (!read_file_name(name)) refuse_long_name(lang);
    open_by_name(unit_report, name);
    // Nothing has been written to the report file yet: a report that would be written
    // over the dialogue or the answers, or into the report of a run going on, is refused.
    const int stream = report_standard_stream();
    if (stream >= 0) refuse_on_screen(pick(output_is_stream[stream], lang), status_stopped, stream == 1);
    if (!lock_report()) refuse_on_screen(pick(output_in_use, lang), status_stopped);
    name = channel_name(unit_report);
    text_line(screen, {pick(output_name_echo, lang), name});
  }
  const int iout = o.iout;
  channel_sink report(iout);

  report_banner(report, lang);
  empty_line(screen);

  readdata(n, p, m, mdim, w.y, w.x, lang, iout);
  if (iout == unit_report) empty_line(iout);

  ask(method_menu, lang, o.method, 1, 2);
  if (iout == unit_screen) empty_line(iout);

  axis_counts(method_of(o.method), n, p, m, o.maxcanon, o.maxnoncanon);
  report_axis_counts(report, lang, o.maxcanon, o.maxnoncanon);
  if (iout == unit_report) empty_line(iout);

  ask(eigmethod_menu, lang, o.eigmethod, 1, 2);
  if (m > 0) ask(compute_menu, lang, o.compute, 1, 3);
  ask(printlevel_menu, lang, o.printlevel, 0, 4);
  if (method_of(o.method) == ordination_method::rda)
    ask(scaling_menu_rda, lang, o.scaling, 1, 2);
  else
    ask(scaling_menu_cca, lang, o.scaling, 1, 2);
  if (iout == unit_screen) empty_line(iout);
}
