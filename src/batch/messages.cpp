#include "batch/messages.h"

#include <vector>

namespace msg {
const bilingual cannot_read{"lecture impossible de {1}: {2}", "cannot read {1}: {2}"};
const bilingual exists{"{1} existe deja; indiquez --force pour le remplacer (rien n'a ete ecrit)",
                       "{1} already exists; give --force to replace it (nothing was written)"};
const bilingual cannot_make_folder{"creation impossible du dossier {1}: {2} (rien n'a ete ecrit)",
                                   "cannot create the folder {1}: {2} (nothing was written)"};
const bilingual cannot_write{"ecriture impossible de {1}: {2} (aucun fichier n'a ete remplace)",
                             "cannot write {1}: {2} (no file was replaced)"};
const bilingual too_few_sites{"la table Y a moins de deux sites (n < 2)",
                              "the Y table has fewer than two sites (n < 2)"};
const bilingual too_few_axes{"--axes {1},{2}: les analyses n'ont que {3} axe(s)",
                             "--axes {1},{2}: the analyses have only {3} axis (axes)"};
const bilingual no_picture{"biplot.svg n'est pas ecrit: les analyses ont moins de deux axes",
                           "biplot.svg is not written: the analyses have fewer than two axes"};
const bilingual left_out{
    "variables explicatives laissees de cote, combinaisons lineaires des autres: {1}",
    "explanatory variables left out as linear combinations of the others: {1}"};
const bilingual and_report{", et le rapport {1}", ", and the report {1}"};
const bilingual wrote{"{1} fichiers ecrits dans {2}: {3}", "wrote {1} files in {2}: {3}"};
const bilingual stopped{"le calcul s'est arrete: {1}", "the computation stopped: {1}"};
const bilingual paused{"le calcul ne peut continuer: {1}", "the computation cannot go on: {1}"};
const bilingual no_memory{"memoire insuffisante pour ces tables", "not enough memory for these tables"};
const bilingual variance_zero{"la variable explicative \"{1}\" a une variance nulle",
                              "the explanatory variable \"{1}\" has zero variance"};
const bilingual negative_value{
    "l'AFC et l'ACC demandent des valeurs positives ou nulles: site \"{1}\", espece \"{2}\" vaut {3}",
    "CA and CCA need values of 0 or more: site \"{1}\", species \"{2}\" is {3}"};
const bilingual empty_row{"le site \"{1}\" a une somme nulle: l'AFC et l'ACC ne peuvent le ponderer",
                          "the site \"{1}\" sums to 0: CA and CCA cannot weight it"};
const bilingual empty_column{"l'espece \"{1}\" a une somme nulle: l'AFC et l'ACC ne peuvent la ponderer",
                             "the species \"{1}\" sums to 0: CA and CCA cannot weight it"};
const bilingual negative_eigenvalue{
    "la valeur propre {1} est negative ({2}); recalculez avec --eigen svd",
    "eigenvalue {1} is negative ({2}); compute again with --eigen svd"};
const bilingual total_not_finite{"le total de Y n'est pas fini (valeurs trop grandes)",
                                 "the total of Y is not finite (values too large)"};
const bilingual variance_not_finite{"la variance de la variable explicative \"{1}\" n'est pas finie",
                                    "the variance of the explanatory variable \"{1}\" is not finite"};
const bilingual rowsums_not_finite{"les sommes des lignes de Y ne sont pas finies (valeurs trop grandes)",
                                   "the row sums of Y are not finite (values too large)"};
const bilingual no_axes{"aucune valeur propre n'est positive: il n'y a aucun axe",
                        "no eigenvalue is positive: there is no axis"};
const bilingual analysis_needs_x{
    "--analysis ne s'applique qu'avec des variables explicatives (--x ou un fichier --data qui en a)",
    "--analysis applies only with explanatory variables (--x, or a --data file that has them)"};
const bilingual no_species{"la table Y n'a aucune variable reponse (p < 1)",
                           "the Y table has no response variable (p < 1)"};
const bilingual more_variables_than_sites{"il y a plus de variables explicatives que de sites (m > n)",
                                          "there are more explanatory variables than sites (m > n)"};
const bilingual tests_need_x{
    "les tests par permutation demandent des variables explicatives (--x ou un fichier --data qui en a)",
    "the permutation tests need explanatory variables (--x, or a --data file that has them)"};
const bilingual tests_no_constraints{"les tests par permutation demandent au moins une variable explicative retenue",
                                     "the permutation tests need at least one explanatory variable kept"};
const bilingual tests_no_residual{
    "les tests par permutation demandent des degres de liberte residuels: n - q - 1 = {1} ({2} sites, {3} variables explicatives retenues)",
    "the permutation tests need residual degrees of freedom: n - q - 1 = {1} ({2} sites, {3} explanatory variables kept)"};
const bilingual tests_singular{
    "les tests par permutation sont impossibles: les variables explicatives retenues sont colineaires une fois ponderees par les lignes",
    "the permutation tests cannot be computed: the explanatory variables kept are collinear once weighted by the rows"};
const bilingual tests_interrupted{"interrompu pendant les tests par permutation; rien n'a ete ecrit",
                                  "interrupted during the permutation tests; nothing was written"};
const bilingual test_overall{"test global: F = {1}, p = {2} ({3} permutations, graine {4})",
                             "overall test: F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_first{"premier axe {5}: F = {1}, p = {2} ({3} permutations, graine {4})",
                           "first axis {5}: F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_axis{"axe {5} (test pas a pas): F = {1}, p = {2} ({3} permutations, graine {4})",
                          "axis {5} (forward test): F = {1}, p = {2} ({3} permutations, seed {4})"};
}  // namespace msg

namespace {

const bilingual empty_file{"{1}: le fichier est vide", "{1}: the file is empty"};
const bilingual no_separator{
    "{1}, ligne {2}: aucun separateur (virgule, point-virgule ou tabulation) dans l'en-tete; indiquez --sep",
    "{1}, line {2}: no separator (comma, semicolon or tab) in the header; give --sep"};
const bilingual unterminated_quote{
    "{1}, ligne {2}, colonne {3}: le guillemet ouvert ici n'est jamais ferme",
    "{1}, line {2}, column {3}: the quote opened here is never closed"};
const bilingual text_after_quote{"{1}, ligne {2}, colonne {3}: du texte suit le guillemet fermant du champ",
                                 "{1}, line {2}, column {3}: text after the closing quote of the field"};
const bilingual stray_quote{
    "{1}, ligne {2}, colonne {3}: guillemet dans un champ qui ne commence pas par un guillemet",
    "{1}, line {2}, column {3}: a quote inside a field that does not start with one"};
const bilingual ragged_row{"{1}, ligne {2} (site \"{3}\"): {4} champs, l'en-tete en a {5}",
                           "{1}, line {2} (site \"{3}\"): {4} fields, the header has {5}"};
const bilingual no_columns{"{1}, ligne {2}: l'en-tete n'a aucune colonne en plus de celle des noms",
                           "{1}, line {2}: the header has no column besides the names"};
const bilingual no_rows{"{1}: aucune ligne apres l'en-tete", "{1}: no row after the header"};
const bilingual empty_name{"{1}, ligne {2}: la ligne n'a pas de nom dans sa premiere colonne",
                           "{1}, line {2}: the row has no name in its first column"};
const bilingual missing_value{
    "{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": valeur manquante \"{6}\"; l'analyse demande toutes les valeurs",
    "{1}, line {2}, column {3} ({4}), site \"{5}\": missing value \"{6}\"; the analysis needs every value"};
const bilingual not_a_number{"{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": pas un nombre: \"{6}\"",
                             "{1}, line {2}, column {3} ({4}), site \"{5}\": not a number: \"{6}\""};
const bilingual not_finite{"{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": pas un nombre fini: \"{6}\"",
                           "{1}, line {2}, column {3} ({4}), site \"{5}\": not a finite number: \"{6}\""};

const bilingual duplicate{"{1}: le nom \"{2}\" figure deux fois (lignes {3} et {4})",
                          "{1}: the name \"{2}\" is given twice (lines {3} and {4})"};
const bilingual missing_from{"le site \"{1}\" de {2} (ligne {3}) manque dans {4}",
                             "the site \"{1}\" of {2} (line {3}) is not in {4}"};

const bilingual data_counts{"{1}, effectifs (n p m), nombre {2}: {3}", "{1}, counts (n p m), count {2}: {3}"};
const bilingual data_object{"{1}, objet {2}: {3}", "{1}, object {2}: {3}"};
const bilingual data_value{"{1}, objet {2}, variable {3} no {4}: {5}", "{1}, object {2}, variable {3} no. {4}: {5}"};
const bilingual ends_early{"le fichier se termine avant la fin des donnees",
                           "the file ends before the data are complete"};
const bilingual data_not_a_number{"pas un nombre: '{1}'", "not a number: '{1}'"};
const bilingual not_whole{"pas un nombre entier: '{1}'", "not a whole number: '{1}'"};
const bilingual bad_exponent{"exposant invalide: '{1}'", "bad exponent: '{1}'"};
const bilingual bad_repeat{"facteur de repetition invalide: '{1}'", "bad repeat count: '{1}'"};
const bilingual count_range{"nombre hors des limites: '{1}'", "count out of range: '{1}'"};
const bilingual data_not_finite{"valeur non finie: '{1}'", "value not finite: '{1}'"};
const bilingual too_many{"{1}: trop de valeurs pour ce programme", "{1}: too many values for this program"};

}  // namespace

std::string data_message(const data_error& e, const std::string& file, int lang) {
  std::string what;
  switch (e.fault) {
    case data_fault::none: return "";
    case data_fault::too_many_values: return say(too_many, lang, {file});
    case data_fault::end_of_file:
    case data_fault::read_start: what = pick(ends_early, lang); break;
    case data_fault::bad_number: what = say(data_not_a_number, lang, {e.text}); break;
    case data_fault::bad_integer: what = say(not_whole, lang, {e.text}); break;
    case data_fault::bad_exponent: what = say(bad_exponent, lang, {e.text}); break;
    case data_fault::bad_repeat: what = say(bad_repeat, lang, {e.text}); break;
    case data_fault::count_out_of_range: what = say(count_range, lang, {e.text}); break;
    case data_fault::not_finite: what = say(data_not_finite, lang, {e.text}); break;
  }
  if (e.object == 0) return say(data_counts, lang, {file, std::to_string(e.variable), what});
  if (e.variable == 0) return say(data_object, lang, {file, std::to_string(e.object), what});
  return say(data_value, lang, {file, std::to_string(e.object), std::string(1, e.matrix), std::to_string(e.variable), what});
}

std::string say(const bilingual& message, int lang, std::initializer_list<std::string> args) {
  const std::vector<std::string> values(args);
  std::string pattern = pick(message, lang), out;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == '{' && k + 2 < pattern.size() && pattern[k + 2] == '}' && pattern[k + 1] >= '1' &&
        pattern[k + 1] <= '9') {
      std::size_t index = static_cast<std::size_t>(pattern[k + 1] - '1');
      if (index < values.size()) out += values[index];
      k += 2;
    } else {
      out += pattern[k];
    }
  }
  return out;
}

std::string csv_message(const csv_fault& f, const std::string& file, int lang) {
  const std::string line = std::to_string(f.line), column = std::to_string(f.column);
  switch (f.kind) {
    case csv_fault_kind::none: return "";
    case csv_fault_kind::empty_file: return say(empty_file, lang, {file});
    case csv_fault_kind::no_separator: return say(no_separator, lang, {file, line});
    case csv_fault_kind::unterminated_quote: return say(unterminated_quote, lang, {file, line, column});
    case csv_fault_kind::text_after_quote: return say(text_after_quote, lang, {file, line, column});
    case csv_fault_kind::stray_quote: return say(stray_quote, lang, {file, line, column});
    case csv_fault_kind::ragged_row:
      return say(ragged_row, lang,
                 {file, line, f.row_name, std::to_string(f.fields), std::to_string(f.expected)});
    case csv_fault_kind::no_columns: return say(no_columns, lang, {file, line});
    case csv_fault_kind::no_rows: return say(no_rows, lang, {file});
    case csv_fault_kind::empty_name: return say(empty_name, lang, {file, line});
    case csv_fault_kind::missing_value:
      return say(missing_value, lang, {file, line, column, f.column_name, f.row_name, f.text});
    case csv_fault_kind::not_a_number:
      return say(not_a_number, lang, {file, line, column, f.column_name, f.row_name, f.text});
    case csv_fault_kind::not_finite:
      return say(not_finite, lang, {file, line, column, f.column_name, f.row_name, f.text});
  }
  return "";
}

std::string name_message(const name_fault& f, const std::string& file, const std::string& other_file,
                         int lang) {
  switch (f.kind) {
    case name_fault_kind::none: return "";
    case name_fault_kind::duplicate:
      return say(duplicate, lang, {file, f.name, std::to_string(f.line), std::to_string(f.other_line)});
    case name_fault_kind::missing_in_x:
    case name_fault_kind::missing_in_y:
      return say(missing_from, lang, {f.name, file, std::to_string(f.line), other_file});
  }
  return "";
}
