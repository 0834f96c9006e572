// The choices of an analysis, typed. Each enumerator keeps the number the console's
// menus give it, so that a front end maps an answer or an option onto it in one place.
#pragma once

// RDA, or PCA when there is no explanatory variable; CCA, or CA.
enum class ordination_method { rda = 1, cca = 2 };

// Householder tridiagonalisation and QL iteration, or the singular value decomposition.
enum class eigen_route { householder_ql = 1, svd = 2 };

// With explanatory variables: the canonical analysis, the analysis of the residuals, or
// both. Without them the one analysis is the PCA or the CA.
enum class analyses_wanted { canonical = 1, residuals = 2, both = 3 };

inline bool wants_canonical(analyses_wanted a) { return a != analyses_wanted::residuals; }
inline bool wants_residuals(analyses_wanted a) { return a != analyses_wanted::canonical; }

// Scaling 1 (sites: distances among objects in RDA, sites at the centroids of the
// species in CCA) or 2 (species: correlations among variables in RDA, species at the
// centroids of the sites in CCA).
enum class scaling_type { sites = 1, species = 2 };

inline int scaling_number(scaling_type s) { return static_cast<int>(s); }

// An analysis of the fitted values (canonical), or of the residuals (the residual
// analysis, or the PCA / CA when no explanatory variable is kept).
enum class axis_kind { canonical = 1, residual = 2 };

// Which eigenvalues count as positive, so as axes: fixed, those of the cross-product
// above 1e-6 and a wide table's refused below -1e-4 (the console program's limits, in its
// data's units); relative, those above 1e-10 times the largest and refused below -1e-8
// times it, so that the axes kept do not depend on the units of the data (as the
// permutation tests count them).
enum class eigen_threshold { fixed, relative };
// The relative limit: an eigenvalue above this times the largest is an axis.
constexpr double relative_eigenvalue_limit = 1e-10;

// The intermediate matrices a run's report prints besides the results.
struct printed_matrices {
  bool prepared = false;      // the centred Y or Q-bar, and the standardised X
  bool regression = false;    // the fitted values and the residuals
  bool eigenvectors = false;  // CA / CCA: U and U-hat of each analysis
};
