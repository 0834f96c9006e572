# The peer of canordo's "RDA, both analyses" in vegan, for the whole-run benchmark only:
# reads a data file of bench/gendata.cpp and runs rda(Y) and rda(Y ~ X), with the site
# and species scores of every axis written to a text file.
#   usage: Rscript rda_vegan.R data.txt out.txt
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
head <- scan(args[1], nlines = 1, quiet = TRUE)
n <- head[1]; p <- head[2]; m <- head[3]
table <- matrix(scan(args[1], skip = 1, quiet = TRUE), nrow = n, byrow = TRUE)
y <- table[, 1:p]
x <- as.data.frame(scale(table[, (p + 1):(p + m)]))
out <- file(args[2], "w")
for (model in list(rda(y), rda(y ~ ., data = x))) {
  axes <- seq_len(length(model$CA$eig) + if (is.null(model$CCA)) 0 else length(model$CCA$eig))
  s <- scores(model, choices = axes, display = c("sites", "species"))
  write.table(format(s$sites, nsmall = 5), out, quote = FALSE)
  write.table(format(s$species, nsmall = 5), out, quote = FALSE)
}
close(out)
