// canordo-batch gives the console program's numbers: for every method, eigenanalysis
// route, analysis and scaling, each value of its tables rounded to five decimals is the
// report's field, and --report is the console program's report file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace {

// Runs the console program and canordo-batch on the same data and checks that they agree. The
// fixtures dunes() and wide() each build one of these tables, which is written out twice: as the
// console's data file and as CSV tables. check_case feeds both programs the same choices, compares
// the two reports as bytes, then looks up matrices in the console's report by heading and compares
// them with the cells of the batch tables. Both sides are brought to five decimals first, so exact
// equality can be asked. The second test does the same with the shipped example files.
struct table {
  int n, p, m;
  std::vector<std::string> sites, species, variables;
  std::vector<std::vector<double>> y, x;  // by site
};

// Seventeen significant digits bring a double back exactly when it is read again, so the console's
// data file and the CSV tables carry the same values and a difference in the results cannot come
// from the inputs.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The console's data file of t.
std::string data_file(const table& t) {
  // The header holds the three sizes, "10 6 2" for dunes(). It must agree with the rows below,
  // which hold p values of y and then m of x.
  std::string s = std::to_string(t.n) + " " + std::to_string(t.p) + " " + std::to_string(t.m) + "\n";
  for (int i = 0; i < t.n; ++i) {
    for (double v : t.y[i]) s += " " + num(v);
    for (double v : t.x[i]) s += " " + num(v);
    s += "\n";
  }
  return s;
}

// Y as CSV; X as CSV with its rows in the reverse order, which the names undo.
std::string y_csv(const table& t) {
  // The corner is an empty quoted cell and the names are quoted, as R's write.csv does; species
  // names with a blank in them stay one cell. The names are not escaped, so a fixture's names must
  // hold no quote.
  std::string s = "\"\"";
  for (const auto& name : t.species) s += ",\"" + name + "\"";
  s += "\n";
  for (int i = 0; i < t.n; ++i) {
    s += "\"" + t.sites[i] + "\"";
    for (double v : t.y[i]) s += "," + num(v);
    s += "\n";
  }
  return s;
}
std::string x_csv(const table& t) {
  std::string s = "site";
  for (const auto& name : t.variables) s += "," + name;
  s += "\n";
  // Starting from the last site means that rows paired by position would join the wrong sites and
  // change the scores.
  for (int i = t.n - 1; i >= 0; --i) {
    s += t.sites[i];
    for (double v : t.x[i]) s += "," + num(v);
    s += "\n";
  }
  return s;
}

// Builds the table from examples/dunes.txt. The sizes 10, 6 and 2 are fixed here and must match
// that file, which gives only the numbers; the names come from this function.
table dunes() {
  table t{10, 6, 2, {}, {}, {"Moisture", "A1"}, {}, {}};
  std::string data = read_file(source_folder() + "/examples/dunes.txt");
  std::vector<double> values;
  // Starts at the first line end, so the sizes in the file's first line are not taken for data.
  const char* p = data.c_str() + data.find('\n');
  char* end = nullptr;
  // strtod skips blanks and line ends by itself and leaves end equal to p when no number is left,
  // which stops the loop.
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) values.push_back(v), p = end;
  for (int i = 0; i < t.n; ++i) {
    t.sites.push_back("D" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
    // Each site takes 8 values in a row, 6 species and then 2 variables: site i = 1 has values 8
    // to 13 in y, and 14 and 15 in x.
    t.y.emplace_back(values.begin() + i * 8, values.begin() + i * 8 + 6);
    t.x.emplace_back(values.begin() + i * 8 + 6, values.begin() + i * 8 + 8);
  }
  t.species = {"Agrostis stolonifera", "Alopecurus geniculatus", "Bellis perennis", "Lolium perenne",
               "Eleocharis palustris", "Juncus articulatus"};
  return t;
}

// Fewer sites than species: the eigenanalysis works on the sites' side.
table wide() {
  table t{5, 8, 2, {"a", "b", "c", "d", "e"}, {}, {"e1", "e2"}, {}, {}};
  for (int j = 0; j < t.p; ++j) t.species.push_back("sp" + std::to_string(j + 1));
  for (int i = 0; i < t.n; ++i) {
    std::vector<double> row;
    // Gives fixed values that need no data file: i = 0, j = 0 gives 2 * 3 * 7 = 42, and 42 % 11 =
    // 9. No factor is a multiple of 11 for these sizes, so each value lies between 1 and 10 and no
    // site or species is empty, which a CCA needs.
    for (int j = 0; j < t.p; ++j) row.push_back(((i + 2) * (j + 3) * 7) % 11);
    t.y.push_back(row);
    // The rows come out as (0, 0), (1.5, 3), (5, 2), (5.5, 1) and (3, 0): neither variable is
    // constant or a multiple of the other.
    t.x.push_back({double(i * i % 5) + 0.5 * i, double((3 * i) % 4)});
  }
  return t;
}

// Values of the matrix printed after heading (its occurrence-th time).
std::vector<std::vector<double>> printed(const std::string& report, const std::string& heading, int rows,
                                         int cols, int occurrence) {
  return matrix_after(report, heading, rows, cols, occurrence);
}

// The value as the report's F10.5 field shows it.
double field(double v) {
  // Printing and reading back gives the double nearest to the five-decimal text, the same one that
  // reading the report's field gives. 0.123456 becomes 0.12346; a tiny negative value becomes -0,
  // which still compares equal to 0.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  return std::strtod(buf, nullptr);
}

// An empty cell reads as 0 here, so a cell that must be empty has to be compared as text.
double cell(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Column `name` of a CSV table read back, one value per data row.
std::vector<double> column(const std::vector<std::vector<std::string>>& csv, const std::string& name) {
  std::vector<double> out;
  std::size_t k = 0;
  while (k < csv[0].size() && csv[0][k] != name) ++k;
  if (k == csv[0].size()) ADD_FAILURE() << "no column " << name;
  // Row 0 is the header. The test on k leaves the result empty when the name was not found, rather
  // than reading past the end of a row.
  for (std::size_t i = 1; i < csv.size() && k < csv[0].size(); ++i) out.push_back(cell(csv[i][k]));
  return out;
}

struct run_case {
  // The numbers are the console's own answers: lang 1 is French and 2 English, method 1 RDA and 2
  // CCA, eigmethod 1 Householder and 2 SVD, compute 1 canonical, 2 residuals and 3 both.
  // check_case turns them into the words of the batch options.
  int lang, method, eigmethod, compute, scaling;  // compute 0: no X
};

// An ASSERT that fails ends only this case, since it returns from this function; the calling loop
// goes on with the next one. tag opens the messages so that a failure tells which choice it
// belongs to.
void check_case(const table& t, const run_case& c, const std::string& tag) {
  const bool with_x = c.compute != 0;
  const int m = with_x ? t.m : 0;
  // Without X the console's file must say m = 0 and hold no x values, so the copy has its x rows
  // emptied. The answers then leave out the choice of analysis as well, which would otherwise
  // shift each later answer by one line.
  table console_table = t;
  console_table.m = m;
  if (!with_x)
    for (auto& row : console_table.x) row.clear();
  // The console reads "y.csv" too, so that both reports name the same data file.
  std::string answers = std::to_string(c.lang) + "\n2\nreport.txt\ny.csv\n" + std::to_string(c.method) + "\n" +
                        std::to_string(c.eigmethod) + "\n" + (with_x ? std::to_string(c.compute) + "\n" : "") +
                        "0\n" + std::to_string(c.scaling) + "\n";
  const run_result console = run_program("agree_console", answers, {{"y.csv", data_file(console_table)}}, "report.txt");
  ASSERT_EQ(console.status, 0) << tag << console.err;
  // Two empty reports would also be equal, so the byte comparison below means something only once
  // the console's report is known to have real content.
  ASSERT_GT(console.report.size(), 1000u) << tag;

  std::vector<std::string> args = {"--y", "y.csv", "--method", c.method == 1 ? "rda" : "cca", "--eigen",
                                   c.eigmethod == 1 ? "householder" : "svd", "--scaling",
                                   std::to_string(c.scaling), "--lang", c.lang == 1 ? "fr" : "en",
                                   "--out", "out", "--report", "report.txt", "-q"};
  std::map<std::string, std::string> files = {{"y.csv", y_csv(t)}};
  if (with_x) {
    files["x.csv"] = x_csv(t);
    args.insert(args.end(), {"--x", "x.csv", "--analysis",
                             c.compute == 1 ? "canonical" : c.compute == 2 ? "residuals" : "both"});
  }
  const batch_result batch = run_batch("agree", args, files);
  ASSERT_EQ(batch.status, 0) << tag << batch.err;
  EXPECT_EQ(batch.out, "") << tag;
  EXPECT_EQ(read_file(batch.dir + "/report.txt"), console.report) << tag;

  const std::string& report = console.report;
  const auto eig = csv_cells(read_file(batch.dir + "/out/eigenvalues.csv"));
  const auto sites = csv_cells(read_file(batch.dir + "/out/sites.csv"));
  const auto species = csv_cells(read_file(batch.dir + "/out/species.csv"));
  const bool rda = c.method == 1;
  const bool en = c.lang == 2;
  // Picks the heading in the language of the run and puts a blank before it. The percentage
  // headings further down are chosen without this helper and carry their blank in the text.
  auto heading = [&](const char* fr, const char* english) { return std::string(" ") + (en ? english : fr); };

  // The analyses run, in their order, with the occurrence of the headings they share.
  struct analysis {
    const char* name;
    std::string prefix;
    // 1 for the canonical analysis, 2 for the one on residuals or without X. It decides which
    // headings are looked up and whether there are "lc." columns.
    int kind;
  };
  std::vector<analysis> analyses;
  // The order matters, because the rows of eigenvalues.csv and the repeated headings of the report
  // are both consumed in it. compute 3 gives the canonical analysis and then the residual one;
  // compute 2 gives the residual one alone, which then has occurrence 1.
  if (with_x && c.compute != 2) analyses.push_back({"canonical", rda ? "RDA" : "CCA", 1});
  if (!with_x || c.compute != 1) analyses.push_back({with_x ? "residual" : "unconstrained", rda ? "PC" : "CA", 2});
  // The first row of eigenvalues.csv not yet checked; it starts past the header and moves on by
  // the axes of each analysis.
  std::size_t row = 1;
  int occurrence = 0;
  for (const analysis& a : analyses) {
    ++occurrence;
    // The number of axes is taken from the batch table itself, as the run of rows that bear this
    // analysis's name. It then sets the width of the matrices read from the report.
    int naxes = 0;
    while (row + naxes < eig.size() && eig[row + naxes][0] == a.name) ++naxes;
    ASSERT_GT(naxes, 0) << tag << a.name;
    const std::string pca = rda ? "PCA" : "CA";
    const std::string eig_heading =
        a.kind == 1 ? heading("Valeurs propres canoniques", "Canonical eigenvalues")
                    : heading("Valeurs propres non canoniques", "Non-canonical eigenvalues");
    // Each kind has its own eigenvalue heading, so the first occurrence is the right one. The
    // percentage headings are the same for both kinds and need the occurrence counter.
    const auto values = printed(report, eig_heading, 1, naxes, 1)[0];
    const auto percent = printed(report, en ? " % of total variance of " + pca
                                            : " % de la variance totale de l'" + std::string(rda ? "ACP" : "AFC"),
                                 1, naxes, occurrence)[0];
    const auto cumulative = printed(report, en ? " Cumulative % of total variance of " + pca
                                               : " % cumulatif de la variance totale de l'" +
                                                     std::string(rda ? "ACP" : "AFC"),
                                    1, naxes, occurrence)[0];
    for (int j = 0; j < naxes; ++j) {
      const auto& r = eig[row + j];
      EXPECT_EQ(r[1], a.prefix + std::to_string(j + 1)) << tag;
      EXPECT_EQ(field(cell(r[2])), values[j]) << tag << " eigenvalue " << r[1];
      // The CSV holds fractions and the report percentages: 0.4567891 is compared as 45.67891. The
      // factor has to come before the rounding, or two decimals would be lost.
      EXPECT_EQ(field(100 * cell(r[3])), percent[j]) << tag << " percentage " << r[1];
      EXPECT_EQ(field(100 * cell(r[4])), cumulative[j]) << tag << " cumulative " << r[1];
    }
    if (a.kind == 1) {
      const auto canonical = printed(report, heading("% cumulatif de la variance canonique",
                                                     "Cumulative % of canonical variance"),
                                     1, naxes, 1)[0];
      for (int j = 0; j < naxes; ++j) EXPECT_EQ(field(100 * cell(eig[row + j][5])), canonical[j]) << tag;
    } else {
      // The share of canonical variance has no meaning for these axes, so the cell must be empty,
      // not 0.
      for (int j = 0; j < naxes; ++j) EXPECT_EQ(eig[row + j][5], "") << tag;
    }
    row += naxes;

    // The score matrices: (heading, its occurrence, CSV file and column names).
    std::string species_heading, sites_heading, lc_heading;
    // The report names its score matrices by method, and most of these headings change with the
    // scaling too, so a wrong scaling in the console's run would leave the heading unfound.
    if (rda) {
      species_heading = c.scaling == 1 ? heading("Vecteurs propres normalises (U)", "Normalized eigenvectors (U)")
                                       : heading("Vecteurs propres (U * Lambda**0.5)", "Eigenvectors (U * Lambda**0.5)");
      sites_heading = heading("Position des objets (F)", "Object scores (F)");
      lc_heading = heading("Positions des objets/comb. lin. var. env. (Z)", "Object scores/linear comb. envir. var. (Z)");
    } else {
      species_heading = c.scaling == 1 ? heading("Colonnes (especes, matrice V)", "Species scores (matrice V)")
                                       : heading("Colonnes (especes, matrice F^)", "Species scores (matrice F^)");
      sites_heading = c.scaling == 1 ? heading("Lignes (sites, matrice F)", "Site scores (matrice F)")
                                     : heading("Lignes (sites, matrice V^)", "Site scores (matrice V^)");
      lc_heading = heading("Lignes / comb. lin. var. env. (sites, matrice Z)",
                           "Site scores/ linear comb. envir. var. (matrice Z)");
    }
    const auto sp = printed(report, species_heading, t.p, naxes, occurrence);
    const auto st = printed(report, sites_heading, t.n, naxes, occurrence);
    for (int j = 0; j < naxes; ++j) {
      const std::string axis = a.prefix + std::to_string(j + 1);
      const auto sp_csv = column(species, axis);
      for (int k = 0; k < t.p; ++k) EXPECT_EQ(field(sp_csv[k]), sp[k][j]) << tag << " species " << axis;
      // A canonical axis has two columns in sites.csv, "wa.RDA1" for the site scores and "lc.RDA1"
      // for the linear combinations of the variables. The other axes have one, under the bare
      // name, such as "PC1".
      const auto st_csv = column(sites, a.kind == 1 ? "wa." + axis : axis);
      for (int i = 0; i < t.n; ++i) EXPECT_EQ(field(st_csv[i]), st[i][j]) << tag << " sites " << axis;
      if (a.kind == 1) {
        const auto lc = printed(report, lc_heading, t.n, naxes, 1);
        const auto lc_csv = column(sites, "lc." + axis);
        for (int i = 0; i < t.n; ++i) EXPECT_EQ(field(lc_csv[i]), lc[i][j]) << tag << " lc " << axis;
      }
    }
  }
  // Rows left over would belong to an analysis that was not asked for, or stand out of order.
  EXPECT_EQ(row, eig.size()) << tag;
  EXPECT_EQ(sites[0][0], "site");
  // The sites must come out in the order of y.csv, although x.csv listed them in reverse.
  for (int i = 0; i < t.n; ++i) EXPECT_EQ(sites[i + 1][0], t.sites[i]) << tag;
  for (int k = 0; k < t.p; ++k) EXPECT_EQ(species[k + 1][0], t.species[k]) << tag;
}

// Goes through 2 tables, 2 methods, 2 eigenanalysis routes, 4 analyses and 2 scalings: 64 cases,
// each with a run of both programs.
TEST(batch_and_console, same_numbers_and_same_report_for_every_choice) {
  const table tables[] = {dunes(), wide()};
  const char* const names[] = {"dunes", "wide"};
  int count = 0;
  for (int ti = 0; ti < 2; ++ti)
    for (int method = 1; method <= 2; ++method)
      for (int eigmethod = 1; eigmethod <= 2; ++eigmethod)
        for (int compute = 0; compute <= 3; ++compute)
          for (int scaling = 1; scaling <= 2; ++scaling) {
            // Every third case is in French. Since 3 shares no factor with the loop sizes, French
            // moves across the choices: case 0 has compute 0 and scaling 1, case 3 has compute 1
            // and scaling 2.
            const int lang = (count++ % 3 == 0) ? 1 : 2;
            run_case c{lang, method, eigmethod, compute, scaling};
            check_case(tables[ti], c,
                       std::string(names[ti]) + " method " + std::to_string(method) + " eigen " +
                           std::to_string(eigmethod) + " compute " + std::to_string(compute) + " scaling " +
                           std::to_string(scaling) + " lang " + std::to_string(lang) + ": ");
          }
}

// The README's commands on the shipped CSV files, and on the shipped data file, give the
// reports of the shipped answer files.
TEST(batch_and_console, shipped_examples) {
  const std::string ex = source_folder() + "/examples/";
  // The options must state the same choices as the answer file beside them, as nothing here
  // derives one from the other.
  const struct {
    const char* answers;
    const char* report;
    std::vector<std::string> options;
  } cases[] = {
      {"rda-answers.txt", "dunes-report.txt", {"--method", "rda", "--eigen", "householder", "--scaling", "1"}},
      {"cca-answers.txt", "dunes-cca-report.txt", {"--method", "cca", "--eigen", "svd", "--scaling", "2"}},
  };
  for (const auto& c : cases) {
    std::string answers = read_file(ex + c.answers);
    // The console reads the data file under the name the batch run's report shows.
    std::string::size_type at = answers.find("examples/dunes.txt");
    // Without this check a changed answer file would make replace throw instead of giving a plain
    // failure.
    ASSERT_NE(at, std::string::npos);
    answers.replace(at, std::string("examples/dunes.txt").size(), "dunes-species.csv");
    const run_result console = run_program("shipped_console", answers,
                                           {{"dunes-species.csv", read_file(ex + "dunes.txt")}}, c.report);
    ASSERT_EQ(console.status, 0) << console.err;
    ASSERT_GT(console.report.size(), 1000u);
    std::vector<std::string> args = {"--y", "dunes-species.csv", "--x", "dunes-env.csv", "--report", c.report,
                                     "--out", "out", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_result batch = run_batch("shipped", args,
                                         {{"dunes-species.csv", read_file(ex + "dunes-species.csv")},
                                          {"dunes-env.csv", read_file(ex + "dunes-env.csv")}});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(read_file(batch.dir + "/" + c.report), console.report) << c.answers;

    // The console's data file itself, under the same name: the same report and numbers.
    args = {"--data", "dunes-species.csv", "--report", c.report, "--out", "out", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_result data = run_batch("shipped_data", args, {{"dunes-species.csv", read_file(ex + "dunes.txt")}});
    ASSERT_EQ(data.status, 0) << data.err;
    EXPECT_EQ(read_file(data.dir + "/" + c.report), console.report) << c.answers;
    // The tables hold more digits than the report, so this also asks that both ways of reading the
    // input lead to the same numbers to the last digit written.
    EXPECT_EQ(read_file(data.dir + "/out/eigenvalues.csv"), read_file(batch.dir + "/out/eigenvalues.csv"));
    const auto sites = csv_cells(read_file(data.dir + "/out/sites.csv"));
    // The data file has no names, so sites are called by their number and variables X1, X2. Row 0
    // is the header, which puts the tenth site at index 10.
    EXPECT_EQ(sites[1][0], "1");
    EXPECT_EQ(sites[10][0], "10");
    EXPECT_EQ(csv_cells(read_file(data.dir + "/out/biplot.csv"))[2][0], "X2");
  }
}

}  // namespace
