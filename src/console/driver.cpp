// The program: the dialogue, then the analysis steps in their fixed order, then the
// closing line. Every routine works in the workspace obtained here once.
#include "console/console.h"
#include "textio/channels.h"
#include "console/dialogue.h"
#include "textio/texts.h"
#include "analysis/workspace.h"
#include "analysis/eigen.h"
#include "analysis/regression.h"
#include "analysis/transcca.h"
#include "analysis/transrda.h"
#include "analysis/scalecca.h"
#include "analysis/scalerda.h"

namespace {

const bilingual closing{"Fin du programme.", "End of the program."};
const bilingual canonical_rda{"        *** Analyse canonique de redondance ***",
                              "        *** Canonical redundancy analysis ***"};
const bilingual canonical_cca{"        *** Analyse canonique des correspondances ***",
                              "        *** Canonical correspondence analysis ***"};
const bilingual residuals{"        *** Analyse des residus ***",
                          "        *** Analysis of residuals ***"};
const bilingual pca{"        *** Analyse en composantes principales ***",
                    "        *** Principal component analysis ***"};
const bilingual ca{"        *** Analyse des correspondances ***",
                   "        *** Correspondence analysis ***"};

// One analysis: its banner, the eigenanalysis of a, and the scaling of the same method.
void analysis(const bilingual& banner, int kind, int& naxes, const double* a, int n, int p,
              const options& o, workspace& w) {
  text_line(o.iout, {pick(banner, o.lang)});
  w.kind = kind;
  eigen(n, p, mdim, o.lang, o.eigmethod, o.method, w.kind, w.order, naxes, a, w.total, w.eigval,
        w.sqrtval, w.u, w.ul, w.offdiag, w.z, w.work, o.iout, w.eigsum);
  if (o.method == 1)
    scalerda(n, p, mdim, o.lang, o.scaling, w.kind, naxes, w.qbar, a, w.sqrtval, w.u, w.f, w.z,
             w.work, o.iout);
  else
    scalecca(n, p, mdim, o.lang, o.scaling, w.kind, naxes, w.qbar, a, w.invsqrtrowweight,
             w.invsqrtcolweight, w.sqrtval, w.u, w.uhat, w.ul, w.f, w.inverse, w.z,
             o.printlevel, o.iout);
}

}  // namespace

int main(int argc, char** argv) {
  console_start(argc, argv);
  static workspace w;
  workspace_allocate(w);
  options o;
  int n = 0, p = 0, m = 0;
  dialogue(o, n, p, m, w);

  if (o.method == 1) {
    transrda(n, p, m, mdim, w.y, w.x, w.total, w.colsum, w.colsumsq, w.colmean, w.colsd,
             o.printlevel, o.lang, o.iout);
    complete_rda(n, p, mdim, w.y, w.qbar, w.total, w.rowweight, w.sqrtrowweight, o.lang, o.iout);
  } else {
    transcca(n, p, m, mdim, w.y, w.qbar, w.x, w.rowsum, w.rowweight, w.colweight, w.grandtotal,
             w.total, w.colsum, w.colsumsq, w.colmean, w.colsd, o.printlevel, o.lang, o.iout);
    complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                 w.sqrtcolweight, w.invsqrtcolweight, w.total, o.lang, o.iout);
  }

  regression(n, p, m, w, o.printlevel, o.lang, o.iout);

  if (m > 0 && (o.compute == 1 || o.compute == 3))
    analysis(o.method == 1 ? canonical_rda : canonical_cca, 1, o.maxcanon, w.yhat, n, p, o, w);
  if (m > 0) {
    if (o.compute == 2 || o.compute == 3)
      analysis(residuals, 2, o.maxnoncanon, w.yres, n, p, o, w);
  } else {
    analysis(o.method == 1 ? pca : ca, 2, o.maxnoncanon, w.yres, n, p, o, w);
  }

  empty_line(6);
  text_line(6, {pick(closing, o.lang)});
  close_channel(2);
  close_channel(o.iout);
  stop_run(nullptr, status_normal);
}
