// Reading a report back and comparing its figures with the model of the analyses:
// the headings of both languages, the cutting of a report into its analyses, and the
// comparison of printed matrices with expected ones, each axis up to its sign (no
// sign convention is imposed on an eigenvector).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/ordination_model.h"
#include "support/run_program.h"

namespace check {

using model::matrix;

struct words {
  const char* fr;
  const char* en;
};

// A heading line as printed: one blank, then the text of the language.
inline std::string line(const words& w, int lang) { return std::string(" ") + (lang == 1 ? w.fr : w.en); }

// Banners, with their eight leading blanks.
const words canonical_rda{"        *** Analyse canonique de redondance ***",
                          "        *** Canonical redundancy analysis ***"};
const words canonical_cca{"        *** Analyse canonique des correspondances ***",
                          "        *** Canonical correspondence analysis ***"};
const words residuals{"        *** Analyse des residus ***", "        *** Analysis of residuals ***"};
const words pca{"        *** Analyse en composantes principales ***",
                "        *** Principal component analysis ***"};
const words ca{"        *** Analyse des correspondances ***", "        *** Correspondence analysis ***"};

// Eigenvalue report.
const words canonical_eigenvalues{"Valeurs propres canoniques", "Canonical eigenvalues"};
const words noncanonical_eigenvalues{"Valeurs propres non canoniques", "Non-canonical eigenvalues"};
const words percent_pca{"% de la variance totale de l'ACP", "% of total variance of PCA"};
const words percent_ca{"% de la variance totale de l'AFC", "% of total variance of CA"};
const words cumulative_pca{"% cumulatif de la variance totale de l'ACP",
                           "Cumulative % of total variance of PCA"};
const words cumulative_ca{"% cumulatif de la variance totale de l'AFC",
                          "Cumulative % of total variance of CA"};
const words cumulative_canonical{"% cumulatif de la variance canonique",
                                 "Cumulative % of canonical variance"};
const words canonical_sum{"Somme des valeurs propres canoniques", "Sum of all canonical eigenvalues"};
const words noncanonical_sum{"Somme des valeurs propres non canoniques",
                             "Sum of non-canonical eigenvalues"};

// RDA and PCA scores.
const words rda_scaling1{"Cadrage = 1: preserve les distances entre objets", "Scaling = 1: distance biplot"};
const words rda_scaling2{"Cadrage = 2: preserve les correlations entre descripteurs",
                         "Scaling = 2: correlation biplot"};
const words u_scaling1{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const words u_scaling2{"Vecteurs propres (U * Lambda**0.5)", "Eigenvectors (U * Lambda**0.5)"};
const words sums_of_squares{"Sommes de carres", "Sums of squares"};
const words lengths{"Longueurs", "Lengths"};
const words object_scores{"Position des objets (F)", "Object scores (F)"};
const words object_z{"Positions des objets/comb. lin. var. env. (Z)",
                     "Object scores/linear comb. envir. var. (Z)"};
const words variances{"Variances", "Variances"};

// CCA and CA scores.
const words cca_u{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const words cca_uhat{"Vecteurs propres normalises (U^)", "Normalized eigenvectors (U^)"};
const words cca_scaling1{"Cadrage = 1: sites au centroide des especes", "Scaling = 1: sites at centroids of species"};
const words species_v{"Colonnes (especes, matrice V)", "Species scores (matrice V)"};
const words sites_f{"Lignes (sites, matrice F)", "Site scores (matrice F)"};
const words cca_scaling2{"Cadrage = 2: especes au centroide des sites", "Scaling = 2: species at centroids of sites"};
const words species_fhat{"Colonnes (especes, matrice F^)", "Species scores (matrice F^)"};
const words sites_vhat{"Lignes (sites, matrice V^)", "Site scores (matrice V^)"};
const words site_z{"Lignes / comb. lin. var. env. (sites, matrice Z)",
                   "Site scores/ linear comb. envir. var. (matrice Z)"};

// Preparation and regression.
const words centred_y{"Matrice Y centree", "Centred matrix Y"};
const words transformed_y{"Matrice Y transformee (Q-bar)", "Transformed Y matrix (Q-bar)"};
const words standardized_x{"Matrice X centree reduite", "Standardized X matrix"};
const words fitted{"Matrice Y-chapeau (prevue par les regressions)", "Matrix Y-hat (fitted values)"};
const words residual_matrix{"Matrice Yres (residus)", "Matrix Yres (residuals)"};

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The part of the report from the banner line (exclusive) to the next banner or the end.
inline std::string section(const std::string& report, const std::string& banner) {
  const std::string key = "\n " + banner + "\n";
  const std::size_t at = report.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  const std::size_t next = report.find("\n         *** ", from - 1);
  return report.substr(from, next == std::string::npos ? std::string::npos : next + 1 - from);
}

// The matrix after a heading, or an empty one (with a test failure) when it is missing.
inline matrix read_matrix(const std::string& text, const std::string& heading, int rows, int cols,
                          int occurrence = 1) {
  try {
    return matrix_after(text, heading, rows, cols, occurrence);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return model::zeros(rows, cols);
  }
}

inline std::vector<double> read_row(const std::string& text, const std::string& heading, int cols,
                                    int occurrence = 1) {
  return read_matrix(text, heading, 1, cols, occurrence)[0];
}

// The number that ends the first line starting with the given text, or that follows
// its occurrence-th "=" sign.
inline double number_on_line(const std::string& text, const std::string& start, int equals = 0) {
  for (const std::string& l : lines_of(text))
    if (l.compare(0, start.size(), start) == 0) {
      if (equals == 0) return std::strtod(l.substr(l.size() - 10).c_str(), nullptr);
      std::size_t at = 0;
      for (int k = 0; k < equals; ++k) at = l.find('=', at) + 1;
      return std::strtod(l.c_str() + at, nullptr);
    }
  ADD_FAILURE() << "no line starting with \"" << start << "\"";
  return 0;
}

// A printed figure agrees with an exact one when it differs by no more than the
// rounding to 5 decimals, with room for the relative error of larger values. Two
// printed figures, or a figure derived from printed ones, carry two roundings:
// compare them with slack 2.
inline bool near(double printed, double exact, double slack = 1) {
  return std::fabs(printed - exact) <= slack * 1e-5 * std::max(1.0, std::fabs(exact));
}

inline void expect_near(const std::vector<double>& got, const std::vector<double>& want,
                        const std::string& what, double slack = 1) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t j = 0; j < want.size(); ++j)
    EXPECT_TRUE(near(got[j], want[j], slack)) << what << ", value " << j + 1 << ": " << got[j] << " against " << want[j];
}

// Signs (+1 or -1) that turn each column of want into the one of got.
inline std::vector<double> axis_signs(const matrix& got, const matrix& want, int cols) {
  std::vector<double> sign(static_cast<std::size_t>(cols), 1.0);
  for (int j = 0; j < cols; ++j) {
    double dot = 0;
    for (std::size_t i = 0; i < want.size(); ++i) dot += got[i][j] * want[i][j];
    sign[j] = dot < 0 ? -1.0 : 1.0;
  }
  return sign;
}

inline void expect_matrix(const matrix& got, const matrix& want, int cols,
                          const std::vector<double>& sign, const std::string& what, double slack = 1) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    for (int j = 0; j < cols; ++j)
      EXPECT_TRUE(near(got[i][j], sign[j] * want[i][j], slack))
          << what << ", row " << i + 1 << ", axis " << j + 1 << ": " << got[i][j] << " against "
          << sign[j] * want[i][j];
}

// One printed block of scores: where it stands in the analysis's report and what the
// model says it holds.
struct block {
  std::string heading;
  int occurrence;
  matrix want;
};

// The score blocks of one analysis, the first one carrying the signs of the axes.
inline std::vector<block> score_blocks(const model::run& r, const model::analysis& a, int scaling,
                                       int printlevel, int lang) {
  std::vector<block> b;
  if (r.method == 1) {
    b.push_back({line(scaling == 1 ? u_scaling1 : u_scaling2, lang), 1, a.u});
    if (a.kind == 1) b.push_back({line(object_scores, lang), 1, a.sites});
    b.push_back({line(a.kind == 1 ? object_z : object_scores, lang), 1, a.z});
    return b;
  }
  b.push_back({line(scaling == 1 ? species_v : species_fhat, lang), 1, a.species});
  if (printlevel >= 3) {
    b.push_back({line(cca_u, lang), 1, a.u});
    b.push_back({line(cca_uhat, lang), 1, a.uhat});
  }
  const words& site = scaling == 1 ? sites_f : sites_vhat;
  if (a.kind == 1) b.push_back({line(site, lang), 1, a.sites});
  b.push_back({line(a.kind == 1 ? site_z : site, lang), 1, a.z});
  return b;
}

// Every figure of one analysis's report (the text after its banner) against the model.
inline void expect_analysis(const std::string& text, const model::run& r, const model::analysis& a,
                            int scaling, int printlevel, int lang, const std::string& what) {
  const int q = a.naxes;
  const bool canonical = a.kind == 1;
  const std::string sum_line = line(canonical ? canonical_sum : noncanonical_sum, lang);
  double eigsum = 0;
  for (double v : a.eigval) eigsum += v;
  EXPECT_TRUE(near(number_on_line(text, sum_line), eigsum)) << what << ": sum of eigenvalues";
  if (q == 0) return;

  std::vector<double> percent, cumulative, canonical_percent;
  double s = 0;
  for (double v : a.eigval) {
    s += v;
    percent.push_back(100 * v / a.total);
    cumulative.push_back(100 * s / a.total);
    canonical_percent.push_back(100 * s / eigsum);
  }
  const bool rda = r.method == 1;
  expect_near(read_row(text, line(canonical ? canonical_eigenvalues : noncanonical_eigenvalues, lang), q),
              a.eigval, what + ": eigenvalues");
  expect_near(read_row(text, line(rda ? percent_pca : percent_ca, lang), q), percent, what + ": percentages");
  expect_near(read_row(text, line(rda ? cumulative_pca : cumulative_ca, lang), q), cumulative,
              what + ": cumulative percentages");
  if (canonical)
    expect_near(read_row(text, line(cumulative_canonical, lang), q), canonical_percent,
                what + ": canonical percentages");

  const std::vector<block> blocks = score_blocks(r, a, scaling, printlevel, lang);
  std::vector<double> sign;
  for (const block& b : blocks) {
    const matrix got = read_matrix(text, b.heading, static_cast<int>(b.want.size()), q, b.occurrence);
    if (sign.empty()) sign = axis_signs(got, b.want, q);
    expect_matrix(got, b.want, q, sign, what + ":" + b.heading);
  }
  if (rda) {
    expect_near(read_row(text, line(sums_of_squares, lang), q), a.sumsq, what + ": sums of squares");
    expect_near(read_row(text, line(lengths, lang), q), a.lengths, what + ": lengths");
    if (canonical) expect_near(read_row(text, line(variances, lang), q, 1), a.fvar, what + ": variances of F");
    expect_near(read_row(text, line(variances, lang), q, canonical ? 2 : 1), a.zvar,
                what + ": variances of Z");
  }
}

// Every figure of a whole report: the total line, the intermediate matrices asked
// for, and each analysis.
inline void expect_report(const std::string& report, const model::run& r, int scaling, int printlevel,
                          int lang, const std::string& what) {
  const bool rda = r.method == 1;
  const int n = r.n, p = r.p, m = r.m;
  if (rda) {
    const std::string start = lang == 1 ? " Inertie totale =" : " Total inertia =";
    EXPECT_TRUE(near(number_on_line(report, start, 1), r.inertia)) << what << ": total line";
    EXPECT_TRUE(near(number_on_line(report, start, 2), r.total)) << what << ": total variance";
  } else {
    const std::string start = lang == 1 ? " Inertie totale (variance totale de l'AC) =" : " Total inertia (total CA variance) =";
    EXPECT_TRUE(near(number_on_line(report, start, 1), r.total)) << what << ": total inertia";
  }
  const std::vector<double> none(32, 1.0);
  if (printlevel == 1 || printlevel == 4) {
    expect_matrix(read_matrix(report, line(rda ? centred_y : transformed_y, lang), n, p), r.qbar, p, none,
                  what + ": analysed matrix");
    if (m > 0)
      expect_matrix(read_matrix(report, line(standardized_x, lang), n, m), r.xs, m, none,
                    what + ": standardized X");
  }
  if ((printlevel == 2 || printlevel == 4) && m > 0) {
    expect_matrix(read_matrix(report, line(fitted, lang), n, p), r.yhat, p, none, what + ": Y-hat");
    expect_matrix(read_matrix(report, line(residual_matrix, lang), n, p), r.yres, p, none, what + ": Yres");
  }
  for (const model::analysis& a : r.analyses) {
    const words& banner = a.kind == 1 ? (rda ? canonical_rda : canonical_cca)
                                      : (m > 0 ? residuals : rda ? pca : ca);
    const std::string text = section(report, line(banner, lang).substr(1));
    ASSERT_FALSE(text.empty()) << what << ": no banner " << line(banner, lang);
    expect_analysis(text, r, a, scaling, printlevel, lang, what + (a.kind == 1 ? " canonical" : " residual"));
  }
}

}  // namespace check
