/*
 * Writes the eigenvalue blocks of one analysis to a line sink, each a bilingual heading followed
 * by a row of naxes numbers. The axis kind chooses the canonical or non-canonical wording, and the
 * method chooses whether percentages refer to PCA or CA. One row writer is filled and written
 * block after block, so each row must be written before the next is filled.
 */
#include "report/eigen_report.h"

#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual canonical_values{" Valeurs propres canoniques", " Canonical eigenvalues"};
const bilingual noncanonical_values{" Valeurs propres non canoniques",
                                    " Non-canonical eigenvalues"};
const bilingual percent_pca{" % de la variance totale de l'ACP", " % of total variance of PCA"};
const bilingual percent_ca{" % de la variance totale de l'AFC", " % of total variance of CA"};
const bilingual cumulative_pca{" % cumulatif de la variance totale de l'ACP",
                               " Cumulative % of total variance of PCA"};
const bilingual cumulative_ca{" % cumulatif de la variance totale de l'AFC",
                              " Cumulative % of total variance of CA"};
const bilingual cumulative_canonical{" % cumulatif de la variance canonique",
                                     " Cumulative % of canonical variance"};
const bilingual sum_canonical{" Somme des valeurs propres canoniques",
                              " Sum of all canonical eigenvalues"};
const bilingual sum_noncanonical{" Somme des valeurs propres non canoniques",
                                 " Sum of non-canonical eigenvalues"};

void heading(line_sink& out, const bilingual& text, int lang) {
  fixed_line(out, {nl(), lit(pick(text, lang))});
}

}  // namespace

void eigen_report(line_sink& out, int lang, ordination_method method, axis_kind kind, int positive, int naxes,
                  const double* eigval, const double* cumulative, double total, double eigsum) {
  // positive only opens or closes this section; the rows run over naxes, not positive. The
  // divisions by total and eigsum happen only in here.
  if (positive > 0) {
    const bool pca = method == ordination_method::rda;
    row_writer row;
    heading(out, kind == axis_kind::canonical ? canonical_values : noncanonical_values, lang);
    for (int i = 0; i < naxes; ++i) row.add(eigval[i]);
    row.write(out);

    heading(out, pca ? percent_pca : percent_ca, lang);
    // A share of total: an eigenvalue of 2 with a total of 8 gives 25.
    for (int i = 0; i < naxes; ++i) row.add(100 * eigval[i] / total);
    row.write(out);

    heading(out, pca ? cumulative_pca : cumulative_ca, lang);
    for (int i = 0; i < naxes; ++i) row.add(100 * cumulative[i] / total);
    row.write(out);

    if (kind == axis_kind::canonical) {
      heading(out, cumulative_canonical, lang);
      // The base is now eigsum, not total: a cumulative value of 3 gives 75 when eigsum is 4.
      for (int i = 0; i < naxes; ++i) row.add(100 * cumulative[i] / eigsum);
      row.write(out);
    }
  }
  // Written even when positive is 0, with eigsum as its one value.
  fixed_line(out, {nl(), lit(pick(kind == axis_kind::canonical ? sum_canonical : sum_noncanonical, lang)),
                    dfield(10, 5)},
             {eigsum});
  empty_line(out);
}
