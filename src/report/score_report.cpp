/*
 * Lays out the scores of one analysis from arrays that are already scaled: the scaling and the
 * kind of analysis choose the headings and the blocks, and no number is changed. Matrices of p
 * rows come before those of n rows, except that U-hat, when asked for, follows U ahead of the
 * scaling line. A canonical analysis shows two sets of object or site scores; any other shows one
 * set, taken from z, so callers must fill z in both cases.
 */
#include "report/score_report.h"

#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual rda_scaling1{"Cadrage = 1: preserve les distances entre objets",
                             "Scaling = 1: distance biplot"};
const bilingual rda_scaling2{"Cadrage = 2: preserve les correlations entre descripteurs",
                             "Scaling = 2: correlation biplot"};
const bilingual u_scaling1{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const bilingual u_scaling2{"Vecteurs propres (U * Lambda**0.5)", "Eigenvectors (U * Lambda**0.5)"};
const bilingual sums_of_squares{"Sommes de carres", "Sums of squares"};
const bilingual lengths_text{"Longueurs", "Lengths"};
const bilingual object_scores{"Position des objets (F)", "Object scores (F)"};
const bilingual z_scores{"Positions des objets/comb. lin. var. env. (Z)",
                         "Object scores/linear comb. envir. var. (Z)"};
const char* const variances_text = "Variances";

const bilingual u_heading{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const bilingual uhat_heading{"Vecteurs propres normalises (U^)", "Normalized eigenvectors (U^)"};
const bilingual cca_scaling1{"Cadrage = 1: sites au centroide des especes",
                             "Scaling = 1: sites at centroids of species"};
const bilingual species1{"Colonnes (especes, matrice V)", "Species scores (matrice V)"};
const bilingual sites1{"Lignes (sites, matrice F)", "Site scores (matrice F)"};
const bilingual cca_scaling2{"Cadrage = 2: especes au centroide des sites",
                             "Scaling = 2: species at centroids of sites"};
const bilingual species2{"Colonnes (especes, matrice F^)", "Species scores (matrice F^)"};
const bilingual sites2{"Lignes (sites, matrice V^)", "Site scores (matrice V^)"};
const bilingual z_heading{"Lignes / comb. lin. var. env. (sites, matrice Z)",
                          "Site scores/ linear comb. envir. var. (matrice Z)"};

// One row of computed values in the matrix layout.
void values_row(line_sink& out, int count, const double* v) {
  // The writer puts ten values on a line: 12 values give two lines, 10 give one with no empty line
  // after it, and 0 still give an empty line.
  row_writer row;
  for (int j = 0; j < count; ++j) row.add(v[j]);
  row.write(out);
}

// The score matrix (n rows), then its column variances.
void scores_with_variances(line_sink& out, int lang, const bilingual& title, int n, int naxes, int ld,
                           const double* s, const double* variances) {
  // s holds one column per axis, and variances one value for each of those columns.
  matrix_block(out, pick(title, lang), s, n, naxes, ld);
  text_line(out, {variances_text});
  values_row(out, naxes, variances);
  empty_line(out);
}

}  // namespace

// f and fvariances are read only for a canonical analysis. For the others analysis_report passes
// the site scores and their variances as z and zvariances too.
void rda_score_report(line_sink& out, int lang, scaling_type scaling, axis_kind kind, int n, int p,
                      int naxes, int ldp, int ldn, const double* u, const double* f,
                      const double* z, const double* sumsq, const double* lengths,
                      const double* fvariances, const double* zvariances) {
  // Any scaling other than sites gets the headings of scaling 2.
  const bool first = scaling == scaling_type::sites, canonical = kind == axis_kind::canonical;
  text_line(out, {pick(first ? rda_scaling1 : rda_scaling2, lang)});
  empty_line(out);
  matrix_block(out, pick(first ? u_scaling1 : u_scaling2, lang), u, p, naxes, ldp);
  text_line(out, {pick(sums_of_squares, lang)});
  // Passed as a matrix of one row: with leading dimension 1, the value of axis j is sumsq[j].
  print_matrix(out, sumsq, 1, naxes, 1);
  text_line(out, {pick(lengths_text, lang)});
  values_row(out, naxes, lengths);
  empty_line(out);
  if (canonical) scores_with_variances(out, lang, object_scores, n, naxes, ldn, f, fvariances);
  // A canonical analysis prints F above and Z here; a PCA prints this block alone, titled F
  // although it is read from z.
  scores_with_variances(out, lang, canonical ? z_scores : object_scores, n, naxes, ldn, z,
                        zvariances);
}

// u and uhat may be null when eigenvectors is false, as they are not read then. Otherwise U must
// have the leading dimension of species, and U-hat that of sites and z;
// report_observer::analysis_done copies the blocks when these differ.
void cca_score_report(line_sink& out, int lang, scaling_type scaling, axis_kind kind,
                      bool eigenvectors, int n, int p, int naxes, int ldp, int ldn,
                      const double* u, const double* uhat, const double* species,
                      const double* sites, const double* z) {
  const bool first = scaling == scaling_type::sites, canonical = kind == axis_kind::canonical;
  if (eigenvectors) {
    matrix_block(out, pick(u_heading, lang), u, p, naxes, ldp);
    matrix_block(out, pick(uhat_heading, lang), uhat, n, naxes, ldn);
  }
  text_line(out, {pick(first ? cca_scaling1 : cca_scaling2, lang)});
  empty_line(out);
  const bilingual& site_title = first ? sites1 : sites2;
  matrix_block(out, pick(first ? species1 : species2, lang), species, p, naxes, ldp);
  if (canonical) matrix_block(out, pick(site_title, lang), sites, n, naxes, ldn);
  // With scaling 2, a canonical analysis prints F^, V^ and Z; a CA prints F^, then z under the V^
  // title, so its site scores appear once.
  matrix_block(out, pick(canonical ? z_heading : site_title, lang), z, n, naxes, ldn);
}
