# The peer of canordo's "RDA, both analyses" in numpy, for the whole-run benchmark only:
# reads a data file of bench/gendata.cpp, centres Y, standardises X, and runs the PCA of
# Y and the RDA of Y on X through eigh of the p x p cross-products, with the site and
# species scores of every axis written to a text file, as canordo writes its report.
#   usage: python3 rda_numpy.py data.txt out.txt
import sys

import numpy as np

data, out = sys.argv[1], sys.argv[2]
with open(data) as f:
    n, p, m = (int(v) for v in f.readline().split())
    table = np.loadtxt(f)
y = table[:, :p]
x = table[:, p:p + m]
y = y - y.mean(axis=0)
x = (x - x.mean(axis=0)) / x.std(axis=0, ddof=1)

with open(out, "w") as f:
    for analysis in ("PCA", "RDA"):
        if analysis == "RDA":
            b = np.linalg.solve(x.T @ x, x.T @ y)
            fitted = x @ b
        else:
            fitted = y
        values, vectors = np.linalg.eigh(fitted.T @ fitted)
        order = np.argsort(values)[::-1]
        values, vectors = values[order], vectors[:, order]
        np.savetxt(f, values[None, :], fmt="%.5f")
        np.savetxt(f, vectors, fmt="%.5f")  # species
        np.savetxt(f, y @ vectors, fmt="%.5f")  # sites
