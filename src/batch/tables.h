// The texts of the output files, each made when its temporary file is written (the
// large ones, sites.csv, species.csv and summary.json, written into it as they are made). Numbers are written in the shortest form
// that reads back to the same double; names as read, in double quotes where CSV needs them.
#pragma once

#include <string>

#include "batch/outfiles.h"
#include "batch/run.h"

// The shortest decimal text that reads back to v (std::to_chars).
std::string number_text(double v);

// analysis,axis,eigenvalue,proportion,cumulative,canonical_cumulative: one row per
// axis; the proportions are of the total variance (RDA, PCA) or inertia (CA, CCA), the
// last column of the canonical eigenvalues' sum, empty outside the canonical analysis.
std::string eigenvalues_csv(const batch_run& run);
// site, then the canonical axes' scores from Y (wa.CCA1, ...) and from X (lc.CCA1,
// ...), then the other analysis' site scores (CA1, ...); one row per site, written into
// out a row at a time.
void write_sites_csv(const batch_run& run, text_sink& out);
// species, then the scores of every axis (CCA1, ..., CA1, ...); one row per species,
// written into out a row at a time.
void write_species_csv(const batch_run& run, text_sink& out);
// variable, then the biplot scores on the canonical axes; one row per variable kept.
std::string biplot_csv(const batch_run& run);
// centroid, then the canonical axes: the centroids of the factors' levels (as vegan's
// scores(display = "cn")).
std::string centroids_csv(const batch_run& run);
// test,axis,df,df_residual,inertia,residual_inertia,F,permutations,greater_equal,p,seed,term,seconds:
// one row per permutation test (overall, then axis by axis or term by term), axis named as
// in the other tables and empty for the overall test and the terms; term, the name of the
// term (a variable, or a factor with all its dummies) of a test by term or by margin;
// seconds, the wall time of the pass over the permutations that computed the test, to the
// microsecond (the axes of --by axis share one pass, and the terms another).
std::string tests_csv(const batch_run& run);
// Everything above with the settings, totals, weights and counts, for other programs:
// summary.json, as nlohmann's dump(1) of one document, written into out a piece at a time.
void write_summary_json(const batch_run& run, text_sink& out);

// step,term,df,R2,adjusted_R2,F,p,permutations,seed: one row per term added by --select.
std::string selection_csv(const batch_run& run, const selection_result& s);
