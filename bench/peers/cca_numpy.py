# The peer of canordo's "CCA, both analyses" in numpy, for the whole-run benchmark only:
# reads a data file of bench/gendata.cpp, forms Q-bar of the contingency table Y (relative
# frequencies, row and column weights), standardises X with the row weights, and runs the
# CCA of Y on X and the CA of its residuals (canordo's canonical and non-canonical
# analyses) through eigh of the p x p cross-products of the weighted fit of Q-bar on X and
# of the residuals, with the species and site scores of every axis written to a text file,
# as canordo writes its report.
#   usage: python3 cca_numpy.py data.txt out.txt
import sys

import numpy as np

data, out = sys.argv[1], sys.argv[2]
with open(data) as f:
    n, p, m = (int(v) for v in f.readline().split())
    table = np.loadtxt(f)
y = table[:, :p]
x = table[:, p:p + m]
freq = y / y.sum()
r = freq.sum(axis=1)
c = freq.sum(axis=0)
qbar = (freq - np.outer(r, c)) / np.sqrt(np.outer(r, c))
mean = r @ x
sd = np.sqrt(r @ (x - mean) ** 2)
xw = np.sqrt(r)[:, None] * ((x - mean) / sd)

b = np.linalg.solve(xw.T @ xw, xw.T @ qbar)
fitted = xw @ b
with open(out, "w") as f:
    for part in (fitted, qbar - fitted):
        values, vectors = np.linalg.eigh(part.T @ part)
        order = np.argsort(values)[::-1]
        values, vectors = values[order], vectors[:, order]
        np.savetxt(f, values[None, :], fmt="%.5f")
        np.savetxt(f, vectors / np.sqrt(c)[:, None], fmt="%.5f")  # species
        np.savetxt(f, (qbar @ vectors) / np.sqrt(r)[:, None], fmt="%.5f")  # sites
