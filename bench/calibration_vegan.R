# vegan's own CCA test (2.6-4: rows permuted with the weights held) on data drawn as
# bench/calibration.cpp draws them (R's generator, so other data sets of the same law):
# the share of p <= 0.05 and the Kolmogorov-Smirnov distance, beside calibration's
# "CCA, fixed" row. Not a test; needs r-cran-vegan.
#   usage: Rscript bench/calibration_vegan.R [DATASETS [PERMUTATIONS [N [P [Q [S]]]]]]
suppressPackageStartupMessages(library(vegan))
a <- as.numeric(commandArgs(trailingOnly = TRUE))
arg <- function(k, default) if (length(a) >= k) a[k] else default
datasets <- arg(1, 200); perms <- arg(2, 99); n <- arg(3, 20); p <- arg(4, 6); q <- arg(5, 2)
s <- arg(6, 2)
set.seed(1)
pv <- replicate(datasets, {
  y <- exp(s * rnorm(n)) * exp(matrix(rnorm(n * p), n, p))
  x <- as.data.frame(matrix(rnorm(n * q), n, q))
  anova(cca(y ~ ., x), permutations = perms)[["Pr(>F)"]][1]
})
support <- seq_len(perms + 1) / (perms + 1)
d <- max(abs(ecdf(pv)(support + 1e-12) - support))
cat(sprintf("vegan %s, %d data sets, %d permutations: KS D %.4f (5%%: %.4f), p <= 0.05: %.4f\n",
            packageVersion("vegan"), datasets, perms, d, 1.358 / sqrt(datasets), mean(pv <= 0.05)))
