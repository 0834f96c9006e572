/*
 * Turns results and fault records into sentences in French or English. The constants in msg serve
 * the rest of the program, while those in the unnamed namespace serve just the functions here.
 * Each function ending in _message switches on the kind held in its fault, gathers names and
 * positions as strings, and hands them with a pattern to say(), which picks the language and fills
 * the numbered places. The order of the arguments is therefore a contract between a call and its
 * pattern that the compiler does not check. A fault of kind none gives an empty string. Nothing is
 * printed here, and no state is kept between calls.
 */
#include "batch/messages.h"

#include <cstdio>
#include <vector>

namespace msg {
// A const at namespace scope is private to its source file unless an earlier declaration says
// extern, and the header included above supplies that declaration. A constant added here without
// its line in the header would compile, but other files could not use it. The places are numbered
// so that each language may put them in its own order; a new number must be used in both texts and
// passed by every caller.
const bilingual cannot_read{"lecture impossible de {1}: {2}", "cannot read {1}: {2}"};
const bilingual exists{"{1} existe deja; indiquez --force pour le remplacer (rien n'a ete ecrit)",
                       "{1} already exists; give --force to replace it (nothing was written)"};
const bilingual cannot_make_folder{"creation impossible du dossier {1}: {2} (rien n'a ete ecrit)",
                                   "cannot create the folder {1}: {2} (nothing was written)"};
// The words in parentheses tell the user the state of the output folder, so the choice of message
// matters as much as the reason. This one says files may have been prepared but no target was
// replaced; cannot_create, with the same two places, says nothing was written at all;
// partly_replaced lists in {3} the targets that are already new. Using one in place of another
// would mislead whoever decides whether the old results are still there.
const bilingual cannot_write{"ecriture impossible de {1}: {2} (aucun fichier n'a ete remplace)",
                             "cannot write {1}: {2} (no file was replaced)"};
const bilingual folder_in_use{
    "le dossier {1} est utilise par une autre execution de canordo-batch (rien n'a ete ecrit)",
    "the folder {1} is in use by another run of canordo-batch (nothing was written)"};
const bilingual cannot_lock{"verrouillage impossible du dossier {1}: {2} (rien n'a ete ecrit)",
                            "cannot lock the folder {1}: {2} (nothing was written)"};
const bilingual target_is_input{"{1} est le fichier d'entree {2}: il n'est pas remplace (rien n'a ete ecrit)",
                                "{1} is the input file {2}: it is not replaced (nothing was written)"};
const bilingual same_target{"{1} et {2} sont le meme fichier: l'un remplacerait l'autre (rien n'a ete ecrit)",
                            "{1} and {2} are the same file: one would replace the other (nothing was written)"};
const bilingual report_is_output{"--report {1} est le fichier de sortie {2} (rien n'a ete ecrit)",
                                 "--report {1} is the output file {2} (nothing was written)"};
const bilingual report_is_lock{"--report {1} est le fichier de verrou du dossier (rien n'a ete ecrit)",
                               "--report {1} is the lock file of the output folder (nothing was written)"};
const bilingual not_regular{
    "{1} n'est pas un fichier ordinaire (dossier, lien ou peripherique): il n'est pas remplace (rien n'a ete ecrit)",
    "{1} is not a regular file (a folder, a link or a device): it is not replaced (nothing was written)"};
const bilingual cannot_create{"ecriture impossible de {1}: {2} (rien n'a ete ecrit)",
                              "cannot write {1}: {2} (nothing was written)"};
const bilingual partly_replaced{
    "ecriture impossible de {1}: {2} (deja remplaces: {3}; les autres fichiers sont restes tels quels)",
    "cannot write {1}: {2} (already replaced: {3}; the other files were kept as they were)"};
const bilingual stdout_failed{"ecriture impossible de la sortie standard: {1}",
                              "cannot write the standard output: {1}"};
const bilingual fewer_threads{"impossible de demarrer {1} fils d'execution ({2}): le calcul continue avec un seul",
                              "cannot start {1} threads ({2}): the computation goes on with one thread"};
const bilingual negative_variables{"le nombre de variables explicatives est negatif (m = {1})",
                                   "the number of explanatory variables is negative (m = {1})"};
// Adjacent literals are joined by the compiler, so the one comma outside the quotes is what
// separates the French text from the English; each piece has to keep its own trailing space. {1}
// is the largest value of Y, which settles the matter for the rest: if it is 1e-170, its square
// would be 1e-340, below the smallest double (about 4.9e-324), so it becomes 0, and so do the
// squares of the smaller values.
const bilingual values_underflow{
    "les valeurs de Y sont trop petites (la plus grande vaut {1}): leurs carres sortent des nombres en virgule "
    "flottante et l'analyse ne converge pas; changez leur unite (multipliez Y par une puissance de dix)",
    "the values of Y are too small (the largest is {1}): their squares underflow and the analysis does not "
    "converge; change their unit (multiply Y by a power of ten)"};
// The bound of 1e-160 comes from squaring: the square is 1e-320, already under the smallest normal
// double (about 2.2e-308), where digits are lost, and at 1e-162 the square is 0. The variable is
// thus not constant, which is what sets this message apart from variance_zero.
const bilingual variance_underflow{
    "la variable explicative \"{1}\" a des valeurs trop petites (vers 1e-160 ou moins): leur variance sort "
    "des nombres en virgule flottante; changez son unite",
    "the explanatory variable \"{1}\" has values too small (about 1e-160 or less): their variance underflows "
    "the floating-point numbers; change its unit"};
const bilingual too_few_sites{"la table Y a moins de deux sites (n < 2)",
                              "the Y table has fewer than two sites (n < 2)"};
// {1} and {2} are the two axes asked for and {3} the number there are: axes 1 and 3 of an analysis
// with two axes read "--axes 1,3: the analyses have only 2 axes".
const bilingual too_few_axes{"--axes {1},{2}: les analyses n'ont que {3} axes",
                             "--axes {1},{2}: the analyses have only {3} axes"};
const bilingual conditions_left_out{
    "covariables laissees de cote, constantes ou combinaisons lineaires des precedentes: {1}",
    "covariables left out as constant or linear combinations of the ones before them: {1}"};
// "The ones before them" makes the result depend on column order: with a column b equal to 2a, the
// order a, b leaves out b, while b, a leaves out a. left_out, further down, says "the others"
// instead and makes no promise about order, so the two are not interchangeable.
const bilingual aliased{
    "variables explicatives laissees de cote, constantes ou combinaisons lineaires des precedentes: {1}",
    "explanatory variables left out as constant or linear combinations of the ones before them: {1}"};
const bilingual quoted_numbers{
    "{1}: colonnes dont chaque valeur est un nombre entre guillemets, lues comme nombres (--factor NOM en lit une "
    "comme facteur): {2}",
    "{1}: columns whose every value is a quoted number, read as numbers (--factor NAME reads one as a factor): {2}"};
const bilingual factors_read{"colonnes lues comme facteurs (niveau de reference en premier): {1}",
                             "columns read as factors (reference level first): {1}"};
const bilingual one_level{"le facteur \"{1}\" n'a qu'un niveau (\"{2}\"): laisse de cote",
                          "the factor \"{1}\" has a single level (\"{2}\"): left out"};
const bilingual levels_dropped{"facteur \"{1}\": niveaux sans aucun site laisses de cote: {2}",
                               "factor \"{1}\": levels without any site left out: {2}"};
// {1} is the count and {2} the list of names. The singular form, site_omitted, writes its count
// into the text and has the name as {1}, so a caller choosing between them must also change the
// arguments: passing the count first to the singular form would print "1" where the site's name
// belongs.
const bilingual sites_omitted{"{1} sites laisses de cote pour une valeur manquante (--na omit): {2}",
                              "{1} sites left out for a missing value (--na omit): {2}"};
const bilingual column_all_missing{
    "{1}: la colonne \"{2}\" n'a aucune valeur (chaque case manque): --na omit laisserait de cote tous les sites; "
    "retirez-la de la table",
    "{1}: the column \"{2}\" has no value (every cell is missing): --na omit would leave out every site; take it "
    "out of the table"};
const bilingual site_omitted{"1 site laisse de cote pour une valeur manquante (--na omit): {1}",
                             "1 site left out for a missing value (--na omit): {1}"};
const bilingual transformed{"Y transformee avant l'analyse: {1}", "Y transformed before the analysis: {1}"};
const bilingual r_squared{"{1}: R2 = {2}, R2 ajuste = {3}", "{1}: R2 = {2}, adjusted R2 = {3}"};
// Unlike r_squared, this text also carries the number of permutations and the seed, because the
// adjusted value it reports rests on random permutations and can be repeated only with both. The
// first three places are the same in the two messages.
const bilingual r_squared_cca{"{1}: R2 = {2}, R2 ajuste = {3} ({4} permutations, graine {5})",
                              "{1}: R2 = {2}, adjusted R2 = {3} ({4} permutations, seed {5})"};
const bilingual not_text{
    "{1}: le fichier n'est pas du texte UTF-8 ou Latin-1 (il contient des octets nuls: de l'UTF-16?); enregistrez-le "
    "en CSV UTF-8",
    "{1}: the file is not UTF-8 or Latin-1 text (it holds zero bytes: UTF-16?); save it as CSV UTF-8"};
const bilingual file_too_large{
    "{1}: le fichier fait {2} octets; la memoire de cette machine ne peut le contenir avec ses nombres",
    "{1}: the file is {2} bytes; this machine's memory cannot hold it with its numbers"};
// A stream has no size known beforehand, so {2} is the number of bytes that reading went past,
// whereas in file_too_large it is the size of the file itself.
const bilingual stream_too_large{
    "{1}: plus de {2} octets lus; la memoire de cette machine ne peut contenir le fichier avec ses nombres",
    "{1}: more than {2} bytes read; this machine's memory cannot hold the file with its numbers"};
const bilingual standard_input{"entree standard", "standard input"};
const bilingual empty_picture{
    "biplot.svg n'est pas ecrit: avec --sites none et --species none, il n'a rien a montrer sur ces axes (ni variable explicative ni centroide)",
    "biplot.svg is not written: with --sites none and --species none it has nothing to show on these axes (no explanatory variable or centroid)"};
const bilingual no_picture{"biplot.svg n'est pas ecrit: les analyses ont moins de deux axes",
                           "biplot.svg is not written: the analyses have fewer than two axes"};
const bilingual left_out{
    "variables explicatives laissees de cote, combinaisons lineaires des autres: {1}",
    "explanatory variables left out as linear combinations of the others: {1}"};
// and_report and and_removed are fragments, not sentences: each begins with its own punctuation so
// that it can be added straight after a finished text. Neither should be shown alone or be given a
// space in front.
const bilingual and_report{", et le rapport {1}", ", and the report {1}"};
const bilingual and_removed{"; ancien(s) fichier(s) d'une autre execution supprime(s): {1}",
                            "; removed the old {1} of another run"};
const bilingual wrote{"{1} fichiers ecrits dans {2}: {3}", "wrote {1} files in {2}: {3}"};
const bilingual stopped{"le calcul s'est arrete: {1}", "the computation stopped: {1}"};
const bilingual paused{"le calcul ne peut continuer: {1}", "the computation cannot go on: {1}"};
const bilingual no_memory{"memoire insuffisante pour ces tables", "not enough memory for these tables"};
const bilingual variance_zero{"la variable explicative \"{1}\" a une variance nulle",
                              "the explanatory variable \"{1}\" has zero variance"};
const bilingual negative_value{
    "l'AFC et l'ACC demandent des valeurs positives ou nulles: site \"{1}\", espece \"{2}\" vaut {3}",
    "CA and CCA need values of 0 or more: site \"{1}\", species \"{2}\" is {3}"};
// Correspondence analysis divides each row by its sum to get a profile, and uses the sums as
// weights; a row of zeros would give 0/0. The same holds for a species whose column sums to 0, for
// which there are two texts: empty_species_left_out reports that the species was dropped, and
// empty_column names one that cannot be weighted.
const bilingual empty_row{"le site \"{1}\" a une somme nulle: l'AFC et l'ACC ne peuvent le ponderer",
                          "the site \"{1}\" sums to 0: CA and CCA cannot weight it"};
const bilingual empty_species_left_out{
    "especes laissees de cote, absentes de tous les sites (l'AFC et l'ACC ne peuvent les ponderer): {1}",
    "species left out, absent from every site (CA and CCA cannot weight them): {1}"};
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
const bilingual all_conditions{
    "toutes les colonnes de X sont des covariables (--condition): il n'en reste aucune a tester ni pour contraindre",
    "every column of X is a covariable (--condition): none is left to constrain or to test"};
const bilingual tests_need_x{
    "les tests par permutation demandent des variables explicatives (--x ou un fichier --data qui en a)",
    "the permutation tests need explanatory variables (--x, or a --data file that has them)"};
const bilingual tests_no_constraints{"les tests par permutation demandent au moins une variable explicative retenue",
                                     "the permutation tests need at least one explanatory variable kept"};
// {1} is the already computed value of n - q - 1, {2} is n and {3} is q; nothing here checks that
// they agree. With 5 sites and 4 variables kept it is 5 - 4 - 1 = 0, and the F ratio would have to
// divide the residual by zero degrees of freedom.
const bilingual tests_no_residual{
    "les tests par permutation demandent des degres de liberte residuels: n - q - 1 = {1} ({2} sites, {3} variables explicatives retenues)",
    "the permutation tests need residual degrees of freedom: n - q - 1 = {1} ({2} sites, {3} explanatory variables kept)"};
const bilingual tests_singular{
    "les tests par permutation sont impossibles: les variables explicatives retenues sont colineaires une fois ponderees par les lignes",
    "the permutation tests cannot be computed: the explanatory variables kept are collinear once weighted by the rows"};
const bilingual tests_no_memory{
    "pas assez de memoire pour les tests avec {1} permutations (chaque test garde chaque F permute): "
    "en demander moins avec --permutations",
    "not enough memory for the tests with {1} permutations (each test keeps every permuted F): ask for fewer "
    "with --permutations"};
const bilingual tests_no_convergence{
    "les tests par permutation sont impossibles: une analyse en valeurs propres n'a pas converge (50 iterations sur une valeur)",
    "the permutation tests cannot be computed: an eigenanalysis did not converge (50 iterations on one eigenvalue)"};
const bilingual tests_interrupted{"interrompu pendant les tests par permutation; rien n'a ete ecrit",
                                  "interrupted during the permutation tests; nothing was written"};
// The five test messages number their places alike: {1} is F, {2} is p, {3} the permutations, {4}
// the seed, and {5} the axis or term, although {5} is read first in the sentence. One argument
// list can therefore serve them all, since say() ignores an argument that has no place, as the
// fifth would be in this overall test. Renumbering one message breaks that agreement.
const bilingual test_overall{"test global: F = {1}, p = {2} ({3} permutations, graine {4})",
                             "overall test: F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_first{"premier axe {5}: F = {1}, p = {2} ({3} permutations, graine {4})",
                           "first axis {5}: F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_axis{"axe {5} (test pas a pas): F = {1}, p = {2} ({3} permutations, graine {4})",
                          "axis {5} (forward test): F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_term{"terme {5} (apres les precedents): F = {1}, p = {2} ({3} permutations, graine {4})",
                          "term {5} (after the ones before it): F = {1}, p = {2} ({3} permutations, seed {4})"};
const bilingual test_margin{"terme {5} (apres tous les autres): F = {1}, p = {2} ({3} permutations, graine {4})",
                            "term {5} (after all the others): F = {1}, p = {2} ({3} permutations, seed {4})"};
// A term that adds no degree of freedom once all the others are in has no F of its own, as its
// mean square would be divided by 0. Such terms are listed in {1} so that their absence from the
// results is explained.
const bilingual margin_without_df{
    "termes non testes par marge, qui n'ajoutent rien a tous les autres (0 degre de liberte): {1}",
    "terms not tested by margin, as they add nothing to all the others (0 degrees of freedom): {1}"};
const bilingual unknown_condition{"{1}: --condition nomme \"{2}\", qui n'est pas une colonne",
                                  "{1}: --condition names \"{2}\", which is no column"};
}  // namespace msg

namespace {

// Several of these constants share their name with a fault kind, such as empty_file or ragged_row.
// The switches below write the kind with its enum in front, so the bare name is the text and the
// qualified one is the case.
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
// This text and the next two, not_a_number and not_finite, take the same six places in the same
// order: file, line, column number, column name, site and the cell as read. csv_message relies on
// this by passing identical lists for the three.
const bilingual missing_value{
    "{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": valeur manquante \"{6}\"; l'analyse demande toutes les valeurs "
    "(--na omit laisse de cote les sites ou une valeur manque)",
    "{1}, line {2}, column {3} ({4}), site \"{5}\": missing value \"{6}\"; the analysis needs every value "
    "(--na omit leaves out the sites with a missing value)"};
const bilingual not_a_number{"{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": pas un nombre: \"{6}\"",
                             "{1}, line {2}, column {3} ({4}), site \"{5}\": not a number: \"{6}\""};
const bilingual not_finite{"{1}, ligne {2}, colonne {3} ({4}), site \"{5}\": pas un nombre fini: \"{6}\"",
                           "{1}, line {2}, column {3} ({4}), site \"{5}\": not a finite number: \"{6}\""};

const bilingual not_utf8{
    "{1}, ligne {2}, colonne {3}: le nom n'est pas de l'UTF-8 valide; indiquez --encoding latin1 si le fichier est en Latin-1",
    "{1}, line {2}, column {3}: the name is not valid UTF-8; give --encoding latin1 if the file is in Latin-1"};
const bilingual duplicate_column{"{1}, ligne {2}: le nom de colonne \"{3}\" figure deux fois (colonnes {4} et {5})",
                                 "{1}, line {2}: the column name \"{3}\" is given twice (columns {4} and {5})"};
const bilingual empty_column_name{"{1}, ligne {2}, colonne {3}: la colonne n'a pas de nom",
                                  "{1}, line {2}, column {3}: the column has no name"};
const bilingual unknown_column{"{1}: --factor ou --numeric nomme \"{2}\", qui n'est pas une colonne",
                               "{1}: --factor or --numeric names \"{2}\", which is no column"};
const bilingual both_kinds{"\"{1}\" est donne a --factor et a --numeric",
                           "\"{1}\" is given to both --factor and --numeric"};
const bilingual name_clash{"{1}: la variable codee \"{2}\" porterait le nom d'une autre (un niveau de facteur et une colonne)",
                           "{1}: the coded variable \"{2}\" would have the name of another (a factor's level and a column)"};
const bilingual transform_negative{
    "--transform {1}: site \"{2}\", espece \"{3}\" vaut {4}; la transformation demande des valeurs positives ou nulles",
    "--transform {1}: site \"{2}\", species \"{3}\" is {4}; the transformation needs values of 0 or more"};
// This pattern has no place for the transformation's name, since log1p is written into it, so its
// site, species and value are {1} to {3} rather than {2} to {4}. Its limit differs too: log(x + 1)
// exists for any x above -1, so -0.5 is accepted and gives about -0.69, while the transformations
// served by transform_negative need 0 or more.
const bilingual transform_log_negative{
    "--transform log1p: site \"{1}\", espece \"{2}\" vaut {3}; log(x + 1) demande des valeurs superieures a -1",
    "--transform log1p: site \"{1}\", species \"{2}\" is {3}; log(x + 1) needs values above -1"};
const bilingual transform_constant{"--transform standardize: l'espece \"{1}\" est constante (ecart type nul)",
                                   "--transform standardize: the species \"{1}\" is constant (zero standard deviation)"};
const bilingual transform_not_finite{"--transform {1}: les sommes de Y ne sont pas finies (valeurs trop grandes)",
                                     "--transform {1}: the sums of Y are not finite (values too large)"};

const bilingual duplicate{"{1}: le nom \"{2}\" figure deux fois (lignes {3} et {4})",
                          "{1}: the name \"{2}\" is given twice (lines {3} and {4})"};
const bilingual missing_from{"le site \"{1}\" de {2} (ligne {3}) manque dans {4}",
                             "the site \"{1}\" of {2} (line {3}) is not in {4}"};

// These three are outer frames that say where in the data file the fault lies; their last place
// receives a whole reason already made from one of the texts below. data_message chooses the
// frame.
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
const bilingual data_too_large{"valeur trop grande pour un nombre en double precision (non finie)",
                               "value too large for a double-precision number (not finite)"};
const bilingual too_many{"{1}: trop de valeurs pour ce programme", "{1}: too many values for this program"};

}  // namespace

// Works in two steps: the switch builds the reason in what, then the position fields choose the
// frame around it. A bad count such as "x" at count 2 first gives "not a whole number: 'x'", then
// "FILE, counts (n p m), count 2: not a whole number: 'x'". Text from the file can go through
// say() twice without harm, because say() never looks for places inside an argument.
std::string data_message(const data_error& e, const std::string& file, int lang) {
  std::string what;
  switch (e.fault) {
    case data_fault::none: return "";
    // Returns at once, as this message concerns the file as a whole and has no position to be
    // framed with.
    case data_fault::too_many_values: return say(too_many, lang, {file});
    case data_fault::end_of_file:
    // Both kinds mean that the data ran out, so they share one text. It has no places, so pick()
    // alone is enough.
    case data_fault::read_start: what = pick(ends_early, lang); break;
    case data_fault::bad_number: what = say(data_not_a_number, lang, {e.text}); break;
    case data_fault::bad_integer: what = say(not_whole, lang, {e.text}); break;
    case data_fault::bad_exponent: what = say(bad_exponent, lang, {e.text}); break;
    case data_fault::bad_repeat: what = say(bad_repeat, lang, {e.text}); break;
    case data_fault::count_out_of_range: what = say(count_range, lang, {e.text}); break;
    case data_fault::not_finite:
      // The data-file reader keeps no text of a value that overflowed.
      what = e.text.empty() ? pick(data_too_large, lang) : say(data_not_finite, lang, {e.text});
      break;
  }
  // The order of these two tests matters. Object 0 means the fault is in the counts at the head of
  // the data, and variable then holds the number of the count, not of a variable. Only once an
  // object is known does variable 0 mean that the fault concerns the object itself, with no value
  // to name.
  if (e.object == 0) return say(data_counts, lang, {file, std::to_string(e.variable), what});
  if (e.variable == 0) return say(data_object, lang, {file, std::to_string(e.object), what});
  // The matrix is a single character, so it is made into a string of length 1; std::to_string
  // would take it as an integer and print its character code instead.
  return say(data_value, lang, {file, std::to_string(e.object), std::string(1, e.matrix), std::to_string(e.variable), what});
}

// Copies the pattern in one pass from left to right, replacing each place as it is met. Since the
// output is never scanned again, a file or site called "{2}" is printed as it is and not taken for
// a place. With the pattern "{1}: {2}" and the arguments "a" and "b" the result is "a: b".
std::string say(const bilingual& message, int lang, std::initializer_list<std::string> args) {
  // An initializer_list has no operator[], so the arguments are copied to a vector to be reached
  // by number.
  const std::vector<std::string> values(args);
  std::string pattern = pick(message, lang), out;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    // A place is exactly a brace, one digit from 1 to 9 and a closing brace, so a message can have
    // at most nine; "{10}" or a lone brace is copied as ordinary text. The length test comes
    // first, which keeps the two look-ahead reads inside the pattern.
    if (pattern[k] == '{' && k + 2 < pattern.size() && pattern[k + 2] == '}' && pattern[k + 1] >= '1' &&
        pattern[k + 1] <= '9') {
      std::size_t index = static_cast<std::size_t>(pattern[k + 1] - '1');
      // A place whose argument was not passed disappears from the sentence without any error, so a
      // call that is one argument short shows up only as a gap in the message.
      if (index < values.size()) out += values[index];
      // Skips the digit and the closing brace; the loop's own ++k steps over the opening one,
      // three characters in all.
      k += 2;
    } else {
      out += pattern[k];
    }
  }
  return out;
}

// Line and column are turned into text before the switch because most cases need them; the cases
// about the whole file leave them unused. The numbers are printed as the fault holds them, so they
// must already count the way the user does.
std::string csv_message(const csv_fault& f, const std::string& file, int lang) {
  const std::string line = std::to_string(f.line), column = std::to_string(f.column);
  switch (f.kind) {
    case csv_fault_kind::none: return "";
    case csv_fault_kind::empty_file: return say(empty_file, lang, {file});
    case csv_fault_kind::no_separator: return say(no_separator, lang, {file, line});
    case csv_fault_kind::unterminated_quote: return say(unterminated_quote, lang, {file, line, column});
    case csv_fault_kind::text_after_quote: return say(text_after_quote, lang, {file, line, column});
    case csv_fault_kind::stray_quote: return say(stray_quote, lang, {file, line, column});
    // The number of fields found comes before the number expected: a row of 3 under a header of 4
    // ends with "3 fields, the header has 4".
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
    case csv_fault_kind::not_utf8: return say(not_utf8, lang, {file, line, column});
  }
  // Reached only by a kind without a case above. There is no default label, so a compiler that
  // warns about unhandled enumerators can point at the switch when a kind is added; until it gets
  // a case, its message is empty.
  return "";
}

std::string name_message(const name_fault& f, const std::string& file, const std::string& other_file,
                         int lang) {
  switch (f.kind) {
    case name_fault_kind::none: return "";
    case name_fault_kind::duplicate:
      return say(duplicate, lang, {file, f.name, std::to_string(f.line), std::to_string(f.other_line)});
    // One text serves both directions, and nothing here swaps the files according to the kind. The
    // caller must pass as file the table that has the site, to which the line number also belongs,
    // and as other_file the table that lacks it.
    case name_fault_kind::missing_in_x:
    case name_fault_kind::missing_in_y:
      return say(missing_from, lang, {f.name, file, std::to_string(f.line), other_file});
    case name_fault_kind::duplicate_column:
      return say(duplicate_column, lang,
                 {file, std::to_string(f.line), f.name, std::to_string(f.column), std::to_string(f.other_column)});
    case name_fault_kind::empty_column_name:
      return say(empty_column_name, lang, {file, std::to_string(f.line), std::to_string(f.column)});
  }
  return "";
}

std::string model_message(const model_fault& f, const std::string& file, int lang) {
  switch (f.kind) {
    case model_fault_kind::none: return "";
    case model_fault_kind::unknown_column: return say(unknown_column, lang, {file, f.name});
    // The file is not named, because the conflict is between two options of the command line and
    // not in the table.
    case model_fault_kind::both_kinds: return say(both_kinds, lang, {f.name});
    // A bad cell met while coding the table carries a complete CSV fault, so it reads exactly as
    // if the CSV reader had refused it. If that inner fault is of kind none, the result is empty.
    case model_fault_kind::cell: return csv_message(f.cell, file, lang);
    case model_fault_kind::name_clash: return say(name_clash, lang, {file, f.name});
  }
  return "";
}

std::string transform_message(const transform_fault& f, const std::string& name,
                              const std::vector<std::string>& sites, const std::vector<std::string>& species,
                              int lang) {
  // The indexes count from 0 and are checked at both ends, so a fault that points to no site or
  // species gives an empty name rather than a read outside the vector. Both lambdas return a new
  // string, not a reference, since one branch is a literal.
  auto site = [&] { return f.site >= 0 && f.site < static_cast<int>(sites.size()) ? sites[f.site] : ""; };
  auto sp = [&] { return f.species >= 0 && f.species < static_cast<int>(species.size()) ? species[f.species] : ""; };
  char value[32];
  // Seventeen significant digits tell any two doubles apart, so the value shown is the exact one
  // refused, at the price of 0.1 appearing as 0.10000000000000001. The longest result, with sign,
  // point and a three-digit exponent, has 24 characters and fits the buffer with its final zero.
  std::snprintf(value, sizeof value, "%.17g", f.value);
  switch (f.kind) {
    case transform_fault_kind::none: return "";
    case transform_fault_kind::negative:
      // The fault kind is the same for every transformation, so only the name can tell that log1p
      // has another limit and another list of places. The comparison is exact: renaming the option
      // without changing this line would bring back the "0 or more" text.
      if (name == "log1p") return say(transform_log_negative, lang, {site(), sp(), value});
      return say(transform_negative, lang, {name, site(), sp(), value});
    case transform_fault_kind::constant: return say(transform_constant, lang, {sp()});
    case transform_fault_kind::not_finite: return say(transform_not_finite, lang, {name});
  }
  return "";
}
