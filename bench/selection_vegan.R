# vegan's time for the forward selection that bench/selection.sh times: ordiR2step on the
# Hellinger-transformed mite with mite.env's five variables and 22 PCNM variables
# (tests/fixtures/vegan/mite_env_pcnm.csv), 999 permutations a step. Prints the median
# elapsed time of RUNS runs (default 3) and the terms selected.
#   OPENBLAS_NUM_THREADS=1 Rscript bench/selection_vegan.R tests/fixtures/vegan [RUNS]
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
runs <- if (length(args) > 1) as.integer(args[2]) else 3
Y <- decostand(read.csv(file.path(dir, "mite.csv"), row.names = 1), "hellinger")
env <- read.csv(file.path(dir, "mite_env_pcnm.csv"), row.names = 1, stringsAsFactors = TRUE)
run <- function() {
  set.seed(2008)
  ordiR2step(rda(Y ~ 1, env), scope = formula(rda(Y ~ ., env)), permutations = 999, trace = FALSE)
}
t <- replicate(runs, system.time(sel <- run())[["elapsed"]])
sel <- run()
terms <- rownames(sel$anova)
cat(sprintf("vegan ordiR2step: %.3f s (median of %d), %d terms: %s\n", median(t), runs,
            length(terms) - 1, paste(sub("^\\+ ", "", terms[terms != "<All variables>"]), collapse = " ")))
