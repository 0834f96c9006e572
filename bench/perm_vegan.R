# vegan's timings of the permutation tests that bench/perm_bench.cpp times, on the same
# data: anova() with 999 permutations, overall and by axis, for varespec ~ varechem (RDA,
# CCA), and the overall test of the generated 500 x 500 table with m = 50. Prints the
# median elapsed time of RUNS runs (default 3). Run once with OPENBLAS_NUM_THREADS=1 and
# once without:
#   OPENBLAS_NUM_THREADS=1 Rscript bench/perm_vegan.R tests/fixtures/vegan DATA_FILE [RUNS]
# DATA_FILE is written by canordo_gendata 500 500 50 1 (n p m, then per object Y and X).
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
data_file <- args[2]
runs <- if (length(args) > 2) as.integer(args[3]) else 3

spec <- read.csv(file.path(dir, "varespec.csv"), row.names = 1)
chem <- read.csv(file.path(dir, "varechem.csv"), row.names = 1)
v <- scan(data_file, quiet = TRUE)
n <- v[1]; p <- v[2]; m <- v[3]
rows <- matrix(v[-(1:3)], nrow = n, byrow = TRUE)
y <- as.data.frame(rows[, 1:p])
x <- as.data.frame(rows[, p + 1:m])

timed <- function(name, f) {
  t <- replicate(runs, { set.seed(2011); system.time(a <- f())[["elapsed"]] })
  a <- f()
  cat(sprintf("%-34s %8.3f s   F %.6g p %.3f\n", name, median(t), a$F[1], a[["Pr(>F)"]][1]))
}
r1 <- rda(spec ~ ., chem)
c1 <- cca(spec ~ ., chem)
cat("BLAS threads:", Sys.getenv("OPENBLAS_NUM_THREADS", "default"), "\n")
timed("rda varespec ~ varechem, overall", function() anova(r1, permutations = 999))
timed("rda varespec ~ varechem, by axis", function() anova(r1, by = "axis", permutations = 999))
timed("cca varespec ~ varechem, overall", function() anova(c1, permutations = 999))
timed("cca varespec ~ varechem, by axis", function() anova(c1, by = "axis", permutations = 999))
big <- rda(y ~ ., x)
timed(sprintf("rda %dx%d m=%d, overall", n, p, m), function() anova(big, permutations = 999))
bigc <- cca(y ~ ., x)
timed(sprintf("cca %dx%d m=%d, overall", n, p, m), function() anova(bigc, permutations = 999))
