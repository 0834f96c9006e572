/*
 * Turns the command line into a filled batch_options, or into a text to print, with help and
 * refusals worded in French or English. The language is scanned from argv first, because the texts
 * handed to CLI11 are built from it. Options are then declared, some bound straight to fields of
 * the result and others to local strings; the raw values are screened for slips, CLI11 parses, and
 * the local strings are checked and converted into enums, numbers and flags. The checks after the
 * parse run in a fixed order, since later ones read fields that earlier ones have set. The first
 * refusal ends the work, so the result is complete only when the outcome is run.
 */
#include "batch/options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <memory>
#include <limits>
#include <regex>
#include <cstring>
#include <sstream>
#include <tuple>

#include "batch/messages.h"
#include "batch/outputs.h"
#include "textio/texts.h"

#ifndef CANORDO_VERSION
#error "CANORDO_VERSION is set by the build, from the top CMakeLists.txt"
#endif

namespace {

// Each bilingual in this file holds the French text first and the English second, matching
// language numbers 1 and 2. The French is kept to plain ASCII, without accents. A refusal is this
// prefix, the message, a newline, then usage_hint.
const bilingual usage_prefix{"canordo-batch: erreur dans la ligne de commande: ",
                             "canordo-batch: command line error: "};
const bilingual usage_hint{"Voir canordo-batch --help.", "Run canordo-batch --help for the options."};
const bilingual need_input{"indiquez --data FICHIER, ou --y Y.csv (avec --x X.csv au besoin)",
                           "give --data FILE, or --y Y.csv (and --x X.csv if there is one)"};
const bilingual bad_axes{"--axes attend deux numeros d'axes differents, par exemple 1,2",
                         "--axes takes two different axis numbers, for example 1,2"};
const bilingual analysis_needs_x{
    "--analysis ne s'applique qu'avec des variables explicatives (--x ou un fichier --data qui en a)",
    "--analysis applies only with explanatory variables (--x, or a --data file that has them)"};
const bilingual one_standard_input{"l'entree standard (-) ne peut donner qu'une table",
                                   "standard input (-) can give one table only"};
const bilingual bad_sep{"--sep attend , ou ; ou tab", "--sep takes , or ; or tab"};
// The upper bound is the largest 32-bit int, because the count is read into an int field; if that
// field changes type, both texts must change with it.
const bilingual bad_permutations{
    "--permutations attend un nombre entier de permutations, de 0 (aucun test) a 2147483647",
    "--permutations takes a whole number of permutations, from 0 (no tests) to 2147483647"};
// The bound quoted is 2^64 - 1, the largest std::uint64_t, which is the type the seed is read
// into.
const bilingual bad_seed{"--seed attend un nombre entier de 0 a 18446744073709551615",
                         "--seed takes a whole number from 0 to 18446744073709551615"};
const bilingual bad_threads{"--threads attend un nombre entier de fils d'execution, 1 ou plus",
                            "--threads takes a whole number of threads, 1 or more"};
const bilingual bad_by{
    "--by attend axis (chaque axe canonique), term (chaque terme apres les precedents), margin (chaque terme apres tous les autres) ou overall (le test global seul)",
    "--by takes axis (every canonical axis), term (each term after the ones before it), margin (each term after all the others) or overall (the overall test alone)"};
const bilingual bad_na{"--na n'accepte que omit (laisser de cote les sites ou une valeur manque)",
                       "--na takes only omit (leave out the sites with a missing value)"};
const bilingual na_needs_csv{
    "--na s'applique aux tables CSV (--y, --x, --z): un fichier --data n'a pas de valeurs manquantes",
    "--na applies to the CSV tables (--y, --x, --z): a --data file has no missing values"};
// Texts with {1} or {2} go through say() with a list of names instead of pick(): {1} is the first
// name in the list, here the option that was given, and {2} the second.
const bilingual csv_option_with_data{
    "{1} s'applique aux tables CSV (--y, --x, --z), pas a un fichier --data",
    "{1} applies to the CSV tables (--y, --x, --z), not to a --data file"};
// The command-line library's own refusals, in the words of the chosen language: the
// library's text of each kind of refusal is matched and its names put into the French
// one, and into English words of ours where the library's say too little; a text of
// another form is shown as the library wrote it.
const struct {
  const char* pattern;  // of the library's message
  const char* french;   // with $1, $2... the names it matched
  const char* english;  // the same, or null for the library's own text
} library_refusals[] = {
    {R"(^The following arguments? (?:was|were) not expected: (.*)$)", "argument inattendu: $1", nullptr},
    {R"(^(\S+) excludes (\S+)$)", "$1 exclut $2", nullptr},
    {R"(^(\S+) requires (\S+)$)", "$1 demande $2", nullptr},
    {R"(^(\S+): (.*) not in \{(.*)\}$)", "$1: $2 n'est pas parmi {$3}", nullptr},
    {R"(^(\S+): \d+ required (\S+) missing$)", "$1 attend une valeur ($2)", nullptr},
    {R"(^(\S+): At Most 1 required but received (\d+)$)", "$1 est donne $2 fois: donnez-le une fois",
     "$1 is given $2 times: give it once"},
    {R"(^--scaling: (.*)$)", "--scaling attend 1 ou 2, pas $1", "--scaling takes 1 or 2, not $1"},
};

// Tries the rows in table order, and the first whose pattern matches the whole message gives the
// wording. In French, "--x requires --y" becomes "--x demande --y"; in English that row has no
// words, is skipped, and the library's text is returned unchanged. A message that no row matches
// also comes back as it is, so a changed wording in the library costs the translation but not the
// error.
std::string library_refusal(const CLI::ParseError& e, int lang) {
  const std::string text = e.what();
  for (const auto& r : library_refusals) {
    const char* words = lang == 1 ? r.french : r.english;
    if (!words) continue;
    const std::regex pattern(r.pattern);
    // regex_match demands that the entire message fit, so a pattern cannot hit a fragment of
    // another message; regex_replace then swaps the whole text for the words, filling $1, $2 and
    // so on from the groups.
    if (std::regex_match(text, pattern)) return std::regex_replace(text, pattern, words);
  }
  return text;
}

const bilingual bad_names{"{1} attend des noms de colonnes separes par des virgules",
                          "{1} takes column names separated by commas"};
const bilingual condition_needs_x{"--condition nomme des colonnes de la table --x",
                                  "--condition names columns of the --x table"};
const bilingual names_need_x{"--factor et --numeric s'appliquent aux tables --x et --z",
                             "--factor and --numeric apply to the --x and --z tables"};
const bilingual empty_value{"{1} attend une valeur, pas un texte vide", "{1} takes a value, not an empty text"};
const bilingual option_as_value{"{1} attend une valeur, pas l'option {2}", "{1} takes a value, not the option {2}"};
const bilingual tests_not_asked{"--seed, --by et --cca-weights ne s'appliquent qu'avec --permutations N",
                                "--seed, --by and --cca-weights apply only with --permutations N"};
const bilingual bad_select{"--select attend forward (les termes ajoutes un a un)",
                            "--select takes forward (the terms added one at a time)"};
const bilingual bad_alpha{"--alpha attend un nombre plus grand que 0 et au plus 1",
                          "--alpha takes a number greater than 0 and at most 1"};
const bilingual select_needs{
    "--select forward a besoin de --x et de --permutations N (N plus grand que 0): chaque terme ajoute est teste",
    "--select forward needs --x and --permutations N (N greater than 0): each term added is tested"};
const bilingual alpha_needs_select{"--alpha ne s'applique qu'avec --select forward",
                                   "--alpha applies only with --select forward"};
const bilingual bad_cca_weights{
    "--cca-weights attend moving (le poids de chaque ligne la suit) ou fixed (les poids restent en place)",
    "--cca-weights takes moving (each row's weight moves with it) or fixed (the weights stay in place)"};
const bilingual tests_need_canonical{
    "les tests par permutation portent sur l'analyse canonique: --analysis canonical ou both",
    "the permutation tests are of the canonical analysis: --analysis canonical or both"};

// --lang, read before the other options so that their help and errors are worded in it.
// The last one given counts, as for the library; a value other than fr is English here
// and is refused, if it is no language, by the option's own check.
int language_of(int argc, const char* const* argv) {
  // 2 is English, the default when no --lang is found. A --lang that ends the line with no value
  // changes nothing here and is left for the parser to report.
  int lang = 2;
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    if (std::strcmp(a, "--") == 0) break;  // what follows is no option
    // The ++k consumes the value along with the option, so the value is not itself examined as an
    // option on the next turn.
    if (std::strcmp(a, "--lang") == 0 && k + 1 < argc) lang = std::strcmp(argv[++k], "fr") == 0 ? 1 : 2;
    else if (std::strncmp(a, "--lang=", 7) == 0) lang = std::strcmp(a + 7, "fr") == 0 ? 1 : 2;
  }
  return lang;
}

// Splits at the first comma and needs a whole number of at least 1 on both sides, the two being
// different. "3,1" is accepted and keeps its order; "1,1", ",2" and "1, 2" are refused, and so is
// "1,2,3", since the second part "2,3" is not read to its end. There is no upper limit other than
// that of int, as the number of axes is not known here. a and b may already be changed when the
// result is false.
bool read_axes(const std::string& s, int& a, int& b) {
  std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  auto whole = [](const char* first, const char* last, int& v) {
    // from_chars skips no blanks and reports a number too large for int through ec; comparing end
    // with last refuses trailing text such as "2x".
    auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && end == last && v >= 1;
  };
  return whole(s.data(), s.data() + comma, a) && whole(s.data() + comma + 1, s.data() + s.size(), b) &&
         a != b;
}

// The whole of s as a number of type T, at least `least`; no sign, blank or other text.
template <class T>
bool read_whole(const std::string& s, T least, T& v) {
  // The sign is tested by hand because from_chars takes a minus for signed types, so "-0" would
  // otherwise pass as 0. When the text is no number or does not fit T, v keeps its old value; when
  // the number is merely below least, v has already been overwritten although false is returned.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && v >= least;
}

// The help's usage line names the two ways to give the data; the library's words in
// the options' lines (Needs, Excludes) are put in the language of the help.
class batch_formatter : public CLI::Formatter {
 public:
  explicit batch_formatter(int lang) : lang_(lang) {
    // The comma operator puts both label() calls under the one if; in English the library's own
    // words are kept.
    if (lang == 1) label("Needs", "Demande"), label("Excludes", "Exclut");
  }
  // Ignores the app and the name it is passed and returns a fixed line, so a new way of giving the
  // data has to be added here by hand. The language is held in lang_ because the library calls
  // this later, when it prints the help.
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(pick(bilingual{"Utilisation", "Usage"}, lang_)) +
           ": canordo-batch [options] (--data FILE | --y Y.csv [--x X.csv])\n";
  }

 private:
  int lang_;
};

}  // namespace

// The macro has to expand to a string literal, since it is returned as a const char*.
const char* batch_version() { return CANORDO_VERSION; }

// Begins by resetting o, so nothing that the caller had put in it survives. text is written only
// for the outcomes done and usage; on run it is left as it was. After a usage outcome o may be
// half filled, and only its language is sure to be settled.
parse_outcome parse_options(int argc, const char* const* argv, batch_options& o, std::string& text) {
  o = batch_options{};
  o.lang = language_of(argc, argv);
  // Builds the full error text and returns the outcome, so that each check below can refuse in a
  // single return statement. It captures by reference and therefore writes to the caller's text.
  auto usage = [&](const std::string& what) {
    text = std::string(pick(usage_prefix, o.lang)) + what + "\n" + pick(usage_hint, o.lang) + "\n";
    return parse_outcome::usage;
  };

  // Every text of the help as a pair, French then English, beside what it describes.
  auto words = [&](const char* fr, const char* en) { return std::string(pick(bilingual{fr, en}, o.lang)); };
  CLI::App app{words("Ordination lineaire (ACP, ACR, AFC, ACC) d'une table d'especes et d'une table\n"
                     "facultative de variables explicatives, depuis la ligne de commande.",
                     "Linear ordination (PCA, RDA, CA, CCA) of a species table and an optional\n"
                     "table of explanatory variables, from the command line."),
               "canordo-batch"};
  app.formatter(std::make_shared<batch_formatter>(o.lang));
  app.get_formatter()->column_width(32);
  app.set_help_flag("-h,--help", words("afficher cette aide et quitter", "Print this help message and exit"));
  app.set_version_flag("--version", std::string("canordo-batch ") + batch_version(),
                       words("afficher la version du programme et quitter",
                             "Display program version information and exit"));
  app.footer(outputs_help(o.lang) + "\n" +
             words("Code de sortie: 0 termine; 1 interrompu; 2 erreur d'entree/sortie ou de ligne de commande;"
                   " 3 donnees qui ne peuvent etre analysees.\n",
                   "Exit status: 0 done; 1 interrupted; 2 input/output or usage error; 3 data that cannot be analysed.\n"));

  // Starts from the default in batch_options, so the help shows that default and an absent
  // --scaling converts back to it further down.
  int scaling = scaling_number(o.scaling);
  // These words are the effective defaults of their options: after the parse they are converted
  // and written over the fields of o whether or not the option was given. Changing a default in
  // batch_options alone would have no effect for method, eigen, analysis or axes; both places must
  // change together. sep is the exception: left empty, it leaves o.separator at 0, which means
  // detection.
  std::string method = "rda", eigen = "householder", analysis = "both", sep, axes = "1,2", lang = "en";

  const std::string group_in = words("Entree", "Input");
  // Bound directly to a field of o, as are the three tables that follow; the returned pointers are
  // kept to declare below which options exclude or need one another.
  auto* data = app.add_option("--data", o.data,
                              words("fichier de donnees du programme console (effectifs, puis Y et X)",
                                    "data file of the console program (counts, then Y and X)"))
                   ->type_name("FILE")->group(group_in);
  auto* y = app.add_option("--y", o.y,
                           words("table reponse Y: CSV avec une ligne d'en-tete et les noms des sites en premier",
                                 "response table Y: CSV with a header row and the site names first"))
                ->type_name("Y.csv")->group(group_in);
  auto* x = app.add_option("--x", o.x,
                           words("table explicative X: CSV, lignes appariees a celles de Y par leur nom",
                                 "explanatory table X: CSV, rows matched to those of Y by name"))
                ->type_name("X.csv")->group(group_in);
  auto* z = app.add_option("--z", o.z,
                           words("table de covariables Z: CSV, lignes appariees a celles de Y par leur nom, codee"
                                 " comme X (une analyse partielle)",
                                 "covariable table Z: CSV, rows matched to those of Y by name, coded as X (a partial analysis)"))
                ->type_name("Z.csv")->group(group_in);
  app.add_option("--sep", sep,
                 words("separateur CSV: , ou ; ou tab (par defaut: detecte dans l'en-tete)",
                       "CSV separator: , or ; or tab (default: detected from the header)"))
      ->type_name("SEP")->group(group_in);
  // encoding and scores, like the words above, overwrite their fields after the parse. The other
  // four stay empty unless given, and are looked at only when their option was counted.
  std::string factors, numerics, conditions, na, encoding = "utf8", scores = "engine";
  app.add_option("--factor", factors,
                 words("colonnes de X ou de Z lues comme facteurs (noms separes par des virgules)",
                       "columns of X or Z read as factors (comma-separated names)"))
                         ->type_name("NAME,...")->group(group_in);
  app.add_option("--numeric", numerics,
                 words("colonnes de X ou de Z lues comme nombres (noms separes par des virgules)",
                       "columns of X or Z read as numbers (comma-separated names)"))
                          ->type_name("NAME,...")->group(group_in);
  app.add_option("--condition", conditions,
                 words("colonnes de X prises comme covariables, une analyse partielle: Y et X en sont d'abord"
                       " liberes (noms separes par des virgules)",
                       "columns of X taken as covariables, a partial analysis: Y and X freed of them first (comma-separated names)"))
      ->type_name("NAME,...")->group(group_in);
  auto* na_opt = app.add_option("--na", na,
                                words("omit: laisser de cote chaque site ou une valeur manque (NA) dans Y ou X",
                                      "omit: leave out every site with a missing value (NA) in Y or X"))
                     ->type_name("omit")->group(group_in);
  app.add_option("--encoding", encoding,
                 words("codage des noms dans les fichiers CSV: utf8 ou latin1",
                       "encoding of the names in the CSV files: utf8 or latin1"))
      ->check(CLI::IsMember({"utf8", "latin1"}))->capture_default_str()->group(group_in);
  // In CLI11 an exclusion holds both ways, so --data with --y or --x is refused whichever comes
  // first. --z needs no exclusion of its own: beside --data it either lacks the --y it needs, or
  // has one that --data excludes.
  data->excludes(y)->excludes(x);
  x->needs(y);
  z->needs(y);

  const std::string group_an = words("Analyse", "Analysis");
  app.add_option("--method", method, words("rda (ACP sans X) ou cca (AFC sans X)", "rda (PCA without X) or cca (CA without X)"))
      ->check(CLI::IsMember({"rda", "cca"}))->capture_default_str()->group(group_an);
  app.add_option("--eigen", eigen,
                 words("analyse en valeurs propres: householder (QL tridiagonale) ou svd",
                       "eigenanalysis: householder (tridiagonal QL) or svd"))
      ->check(CLI::IsMember({"householder", "svd"}))->capture_default_str()->group(group_an);
  auto* an = app.add_option("--analysis", analysis,
                            words("avec X: canonical (analyse canonique), residuals (analyse des residus) ou both"
                                  " (les deux)",
                                  "with X: canonical, residuals or both"))
                 ->check(CLI::IsMember({"canonical", "residuals", "both"}))->capture_default_str()
                 ->group(group_an);
  app.add_option("--scaling", scaling,
                 words("1: distances entre sites (ACR), sites au centroide des especes (ACC);"
                       " 2: correlations (ACR), especes au centroide des sites (ACC)",
                       "1: distances among sites (RDA), sites at centroids of species (CCA);"
                       " 2: correlations (RDA), species at centroids of sites (CCA)"))
      ->check(CLI::IsMember({1, 2}))->capture_default_str()->group(group_an);
  // Stored as text in o rather than converted to an enum, so this list is the only check that the
  // word gets here. A new transformation must be added to it or the parser will refuse the name.
  app.add_option("--transform", o.transform,
                 words("de Y avant l'analyse: none, hellinger, chord, presence, standardize ou log1p",
                       "of Y before the analysis: none, hellinger, chord, presence, standardize or log1p"))
      ->check(CLI::IsMember({"none", "hellinger", "chord", "presence", "standardize", "log1p"}))
      ->capture_default_str()->group(group_an);
  app.add_option("--scores", scores,
                 words("echelle des scores de l'ACR / ACP: engine, ou vegan (comme scores() de vegan)",
                       "scale of the RDA / PCA scores: engine, or vegan (as vegan's scores())"))
      ->check(CLI::IsMember({"engine", "vegan"}))->capture_default_str()->group(group_an);

  const std::string group_out = words("Sortie", "Output");
  app.add_option("--out", o.out,
                 words("dossier des tables, de summary.json et de biplot.svg (cree au besoin)",
                       "folder for the tables, summary.json and biplot.svg (created if needed)"))
      ->type_name("DIR")->capture_default_str()->group(group_out);
  app.add_flag("--force", o.force,
               words("remplacer les fichiers de sortie qui existent deja", "replace output files that already exist"))
      ->group(group_out);
  app.add_option("--axes", axes,
                 words("axes de biplot.svg, comptes sur les axes canoniques puis residuels",
                       "axes of biplot.svg, counted over the canonical then the residual axes"))
      ->type_name("I,J")->capture_default_str()->group(group_out);
  app.add_flag("--orient", o.orient,
               words("rendre positif le plus grand score d'espece de chaque axe (memes signes par toutes les voies"
                     " de calcul)",
                     "make the largest species score of every axis positive (same signs on every route)"))
      ->group(group_out);
  app.add_option("--report", o.report,
                 words("ecrire aussi le rapport de l'analyse du programme console",
                       "also write the console program's report of the analysis"))
      ->type_name("FILE")->group(group_out);
  // The local variable exists only so that the parser knows the option and checks its word; o.lang
  // was already set from language_of before the texts were built, and this value is not copied
  // into it.
  app.add_option("--lang", lang,
                 words("langue des messages et du rapport: en ou fr", "language of the messages and of the report: en or fr"))
      ->check(CLI::IsMember({"en", "fr"}))->capture_default_str()->group(group_out);
  app.add_flag("-q,--quiet", o.quiet,
               words("n'ecrire que les erreurs et les avertissements", "write nothing but errors and warnings"))
      ->group(group_out);

  // The biplot's content.
  std::string labels = "auto", sites = "wa", species = "shown";
  const std::string group_fig = words("Figures", "Figures");
  app.add_option("--labels", labels,
                 words("etiquettes du biplot: all (toutes), none (aucune), ou auto (un groupe de plus de 80 points:"
                       " ses points les plus eloignes seulement)",
                       "labels of the biplot: all, none, or auto (a group of more than 80 points:"
                       " its farthest points only)"))
      ->check(CLI::IsMember({"auto", "all", "none"}))->capture_default_str()->group(group_fig);
  app.add_option("--sites", sites,
                 words("sites du biplot: wa (scores tires de Y), lc (combinaisons lineaires de X) ou none (aucun)",
                       "sites of the biplot: wa (scores from Y), lc (linear combinations of X) or none"))
      ->check(CLI::IsMember({"wa", "lc", "none"}))->capture_default_str()->group(group_fig);
  app.add_option("--species", species,
                 words("especes du biplot: shown (montrees) ou none (aucune)", "species of the biplot: shown or none"))
      ->check(CLI::IsMember({"shown", "none"}))->capture_default_str()->group(group_fig);

  // Read as text and checked below, so that the errors are worded in --lang.
  std::string permutations, seed, threads, by, cca_weights, select, alpha;
  const std::string group_test = words("Tests par permutation (ACR ou ACC avec des variables explicatives)",
                                       "Permutation tests (RDA or CCA with explanatory variables)");
  auto* perm = app.add_option("--permutations", permutations,
                              words("tester l'analyse canonique et son premier axe par N permutations des lignes"
                                    " (0: aucun test)",
                                    "test the canonical analysis and its first axis with N permutations of the rows (0: no tests)"))
                   ->type_name("N")->group(group_test);
  // default_str only sets what the help prints. The seed really used when the option is absent is
  // the initial value in batch_options, so the two must be kept equal; the same goes for
  // --cca-weights and --alpha below.
  auto* seed_opt = app.add_option("--seed", seed,
                                  words("graine des permutations; meme graine, memes resultats",
                                        "seed of the permutations; the same seed, the same results"))
                       ->type_name("S")->default_str("1")->group(group_test);
  auto* by_opt = app.add_option("--by", by,
                                words("axis: chaque axe canonique a son tour, apres les precedents (au lieu du premier"
                                      " seul); term: chaque variable explicative ou facteur apres ceux qui le precedent;"
                                      " margin: chacun apres tous les autres; overall: le test global seul",
                                      "axis: every canonical axis in turn, after the previous ones (instead of the first alone); term: each explanatory variable or factor after the ones before it; margin: each after all the others; overall: the overall test alone"))
                     ->type_name("axis|term|margin|overall")->group(group_test);
  auto* weights_opt = app.add_option("--cca-weights", cca_weights,
                                     words("ACC: moving, chaque ligne permutee garde son poids (sans biais); fixed, les"
                                           " poids restent en place (vegan 2.5-1 a 2.6-4)",
                                           "CCA: moving, each permuted row keeps its weight (unbiased); fixed, the weights stay in place (vegan 2.5-1 to 2.6-4)"))
                          ->type_name("moving|fixed")->default_str("moving")->group(group_test);
  auto* select_opt = app.add_option("--select", select,
                                    words("forward: ajouter les termes de X un a un, celui du plus grand R2 ajuste"
                                          " d'abord, tant que son p est au plus --alpha et que le R2 ajuste reste au"
                                          " plus celui du modele complet (ACR ou ACC, avec ou sans covariables)",
                                          "forward: add the terms of X one at a time, the one of largest adjusted R2 first, while its p is at most --alpha and the adjusted R2 stays at most the full model's (RDA or CCA, with any covariables)"))
                         ->type_name("forward")->group(group_test);
  auto* alpha_opt = app.add_option("--alpha", alpha,
                                   words("--select forward: le plus grand p d'un terme ajoute",
                                         "--select forward: the largest p of a term added"))
                        ->type_name("A")->default_str("0.05")->group(group_test);
  app.add_option("--threads", threads,
                 words("fils d'execution des tests et de l'analyse (par defaut: les coeurs de la machine)",
                       "threads of the tests and of the analysis (default: the machine's cores)"))
      ->type_name("T")->group(group_test);

  // A value that is empty or is another option is a slip (--report --force would name
  // the report "--force"): refused, naming the option. A minus sign before a digit is a
  // number, whose own check says what is wrong with it.
  for (int k = 1; k < argc; ++k) {
    // This pass runs before the parse because the library would take the next word as the value of
    // an option even when that word looks like an option. It reads argv in both forms, "--name
    // value" and "--name=value", and stops at "--". Words that do not begin with two dashes are
    // passed over.
    const std::string a = argv[k];
    if (a == "--") break;
    if (a.rfind("--", 0) != 0) continue;
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    // The lookup gives null for an unknown name instead of throwing; such a word is skipped here
    // and the parser refuses it.
    const CLI::Option* opt = app.get_option_no_throw(name);
    if (!opt || opt->get_items_expected_min() == 0) continue;  // a flag
    std::string value;
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else {
      if (k + 1 >= argc) continue;  // CLI11 says that the value is missing
      // Advancing k takes the value out of the scan, so it is not mistaken for the next option.
      value = argv[++k];
    }
    if (value.empty()) return usage(say(empty_value, o.lang, {name}));
    // A lone "-" passes because it stands for standard input, hence the test on the length.
    // "--alpha -1" also passes and is refused later by the check on alpha, whereas "--out -q" is
    // refused here. The cast is needed because isdigit is undefined for negative char values,
    // which bytes outside ASCII can have.
    if (value[0] == '-' && value.size() > 1 && !std::isdigit(static_cast<unsigned char>(value[1])))
      return usage(say(option_as_value, o.lang, {name, value}));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing too, with the exit code Success. app.exit()
    // then writes the help or version into the stream, and that text goes to the caller instead of
    // to the console. Since this happens before the checks below, --help works without any input
    // table.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      std::ostringstream out, err;
      app.exit(e, out, err);
      text = out.str();
      return parse_outcome::done;
    }
    return usage(library_refusal(e, o.lang));
  }

  // The parser has already refused --x or --z without --y, and --data together with --y, so what
  // remains to catch is a command line that names no input at all.
  if (o.data.empty() && o.y.empty()) return usage(pick(need_input, o.lang));
  // Each comparison counts as 0 or 1, and the sum is taken before the test. "--y - --x -" gives 2
  // and is refused; a single "-" gives 1 and passes.
  if ((o.y == "-") + (o.x == "-") + (o.z == "-") + (o.data == "-") > 1) return usage(pick(one_standard_input, o.lang));
  // In this and the next conversions the last branch needs no test of its own: IsMember has let
  // through only the listed words. A word added to one of those lists needs a branch here, or it
  // would silently fall into the last one.
  o.method = method == "rda" ? ordination_method::rda : ordination_method::cca;
  o.eigmethod = eigen == "householder" ? eigen_route::householder_ql : eigen_route::svd;
  o.compute = analysis == "canonical"   ? analyses_wanted::canonical
              : analysis == "residuals" ? analyses_wanted::residuals
                                        : analyses_wanted::both;
  o.scaling = scaling == 1 ? scaling_type::sites : scaling_type::species;
  // o.compute alone cannot tell an explicit "both" from the default, so the fact that --analysis
  // was typed is kept apart. With --data the check that follows is not made, because whether that
  // file holds explanatory variables is not known until it is read.
  o.compute_given = an->count() > 0;
  if (o.compute_given && !o.y.empty() && o.x.empty()) return usage(pick(analysis_needs_x, o.lang));
  // The console's data file is not CSV: its reading has no separator nor encoding.
  if (!o.data.empty())
    for (const char* option : {"--sep", "--encoding"})
      if (app.count(option) > 0) return usage(say(csv_option_with_data, o.lang, {option}));
  if (!sep.empty()) {
    // Three spellings give a tab: the word tab, a real tab character, and the two characters
    // backslash and t, which is what arrives when the shell does not turn \t into a tab.
    if (sep == ",") o.separator = ',';
    else if (sep == ";") o.separator = ';';
    else if (sep == "tab" || sep == "\t" || sep == "\\t") o.separator = '\t';
    else return usage(pick(bad_sep, o.lang));
  }
  o.latin1 = encoding == "latin1";
  o.vegan_scores = scores == "vegan";
  if (na_opt->count() > 0) {
    if (!o.data.empty()) return usage(pick(na_needs_csv, o.lang));
    if (na != "omit") return usage(pick(bad_na, o.lang));
    o.na_omit = true;
  }
  // One loop serves the three options, with pointers to each one's text and to its list in o.
  // Inside it, text is the pointer to the option's string and hides the parameter of the same
  // name; usage() still writes to the parameter, which it captured earlier.
  for (auto [option, text, names] : {std::tuple{"--factor", &factors, &o.factors},
                                     std::tuple{"--numeric", &numerics, &o.numerics},
                                     std::tuple{"--condition", &conditions, &o.conditions}}) {
    // Here count() finds the option by name, and CLI11 throws when no such option is declared.
    // This is outside the try block above, so the names in the loop must stay the same as the
    // declared ones.
    if (app.count(option) == 0) continue;
    const bool condition = std::string(option) == "--condition";
    // --condition needs --x itself, while --factor and --numeric are content with either --x or
    // --z. With --data both tables are empty, so all three options are refused there as well.
    if (o.x.empty() && (condition || o.z.empty())) return usage(pick(condition ? condition_needs_x : names_need_x, o.lang));
    std::size_t from = 0;
    for (;;) {
      // Cuts the text at each comma, the last name running to the end of the string. "a,b" gives a
      // and b; "a,,b" and "a," contain an empty name and are refused. Blanks are kept, so "a, b"
      // yields " b" as its second name, and a repeated name is stored twice. Whether the columns
      // exist is not checked here.
      const std::size_t comma = text->find(',', from);
      const std::string name = text->substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (name.empty()) return usage(say(bad_names, o.lang, {option}));
      names->push_back(name);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  // Runs even when --axes is absent, on the initial "1,2", so axis1 and axis2 are set from this
  // text in every case.
  if (!read_axes(axes, o.axis1, o.axis2)) return usage(pick(bad_axes, o.lang));
  o.labels = labels == "all" ? 1 : labels == "none" ? 2 : 0;
  o.site_scores = sites == "wa" ? 1 : sites == "lc" ? 2 : 0;
  o.species = species == "shown";

  // The count is tested first because an option that was not given leaves an empty string, which
  // read_whole refuses. This reading must come before the checks on --select and on the tests,
  // which rely on o.permutations.
  if (perm->count() > 0 && !read_whole(permutations, 0, o.permutations)) return usage(pick(bad_permutations, o.lang));
  // The type is spelled out because the literal 0 is an int and o.seed is not, so T could not be
  // deduced from the two.
  if (seed_opt->count() > 0 && !read_whole<std::uint64_t>(seed, 0, o.seed)) return usage(pick(bad_seed, o.lang));
  if (app.count("--threads") > 0 && !read_whole(threads, 1, o.threads)) {
    // More threads than a number holds counts as the cores, as any number above them does.
    if (threads.empty() || threads.find_first_not_of("0123456789") != std::string::npos ||
        threads.find_first_not_of('0') == std::string::npos)
      return usage(pick(bad_threads, o.lang));
    // Reached only by a text of digits that is not all zeros and that read_whole refused, which
    // leaves overflow as the one possible reason: 99999999999 with a 32-bit int ends up as the
    // largest int. "0", "000", "-2" and "4x" have been refused just above.
    o.threads = std::numeric_limits<int>::max();
  }
  if (by_opt->count() > 0) {
    // One word sets one field, so at most one of by_axis, by_terms and by_overall departs from its
    // default. Without --by all three keep their defaults.
    if (by == "axis") o.by_axis = true;
    else if (by == "term") o.by_terms = 1;
    else if (by == "margin") o.by_terms = 2;
    else if (by == "overall") o.by_overall = true;
    else return usage(pick(bad_by, o.lang));
  }
  if (weights_opt->count() > 0) {
    if (cca_weights != "moving" && cca_weights != "fixed") return usage(pick(bad_cca_weights, o.lang));
    o.cca_fixed_weights = cca_weights == "fixed";
  }
  if (select_opt->count() > 0) {
    if (select != "forward") return usage(pick(bad_select, o.lang));
    o.select_forward = true;
  }
  if (alpha_opt->count() > 0) {
    // Depends on o.select_forward, so the block for --select has to stay before this one.
    if (!o.select_forward) return usage(pick(alpha_needs_select, o.lang));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const double a = std::strtod(alpha.c_str(), &end);
    // end at the start means that no number was read, and a character left at end means trailing
    // text, as in "0.05x". The range is written as a negated "within" test so that "nan", which
    // strtod accepts, is refused too: every comparison with it is false.
    if (errno != 0 || end == alpha.c_str() || *end != '\0' || !(a > 0 && a <= 1)) return usage(pick(bad_alpha, o.lang));
    o.alpha = a;
  }
  if (o.select_forward) {
    // o.permutations is 0 both when --permutations is absent and when it was given as 0, and the
    // selection is refused either way. As o.x is empty with --data, --select is limited to CSV
    // tables.
    if (o.x.empty() || o.permutations <= 0) return usage(pick(select_needs, o.lang));
  }
  // --permutations 0 turns the tests off and lets the other test options be.
  if (perm->count() == 0 && (seed_opt->count() > 0 || by_opt->count() > 0 || weights_opt->count() > 0))
    return usage(pick(tests_not_asked, o.lang));
  // With --data the missing explanatory variables cannot be seen yet, so only the CSV route is
  // refused here. The default analysis "both" passes, as it includes the canonical one; only an
  // explicit "residuals" is turned down.
  if (o.permutations > 0) {
    if (!o.y.empty() && o.x.empty()) return usage(pick(msg::tests_need_x, o.lang));
    if (o.compute == analyses_wanted::residuals) return usage(pick(tests_need_canonical, o.lang));
  }
  return parse_outcome::run;
}
