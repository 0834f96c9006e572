// canordo-batch on the tables ecologists have: factors found as R writes them, sites
// with missing values left out, Y transformed, names checked; every refusal with its
// message and status and nothing written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

using cells = std::vector<std::vector<std::string>>;

// Five sites and three species, with the header quoted as R writes it and the values bare. No cell
// is missing or negative and no species is constant or absent from all sites, so a refusal case
// that pairs this table with a bad X or a bad option can be refused only for that.
const std::string y5 = "\"\",\"sp1\",\"sp2\",\"sp3\"\ns1,1,4,0\ns2,3,1,2\ns3,0,2,5\ns4,2,2,2\ns5,6,0,1\n";
// The sites of y5 in the same order, with a numeric e1 and a text column f whose levels a, b and c
// make it a factor. Cases here name e1 and f by hand, and some messages quote cells of this table
// by line and column, so a change of its layout changes the expected texts.
const std::string x5 = "site,e1,f\ns1,0.5,a\ns2,1,b\ns3,3.5,a\ns4,2,c\ns5,1.5,b\n";

// The path starts from the source folder, so the same string serves read_file here and an argument
// of the program, which runs in a folder of its own.
std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/vegan/" + name; }
// Text that is no number gives 0 and no error, so a wrong column shows up as a failed comparison
// and not as a parse failure.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Status 2 goes with input or options that cannot be taken as given: names, cells, unknown
// columns, contradictory choices. Status 3 goes with tables that were read but whose values do not
// allow the analysis asked for, such as a negative value under hellinger or a constant species
// under standardize.
TEST(batch_tables, refuses_bad_tables_and_options_with_message_and_status_writing_nothing) {
  const std::vector<refusal_case> cases = {
      {"species name twice", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b,a\nr1,1,2,3\nr2,3,4,5\n"}}, 2,
       "y.csv, line 1: the column name \"a\" is given twice (columns 2 and 4)"},
      {"variable without a name", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "site,e1,\ns1,1,2\ns2,2,1\ns3,3,3\ns4,1,1\ns5,0,2\n"}}, 2,
       "x.csv, line 1, column 3: the column has no name"},
      {"variable name twice, quoted", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "\"\",\"e\",\"e\"\ns1,1,2\ns2,2,1\ns3,3,3\ns4,1,1\ns5,0,2\n"}}, 2,
       "x.csv, line 1: the column name \"e\" is given twice (columns 2 and 3)"},
      {"Latin-1 name", {"--y", "y.csv"}, {{"y.csv", "\"\",caf\xe9,b\nr1,1,2\nr2,3,4\n"}}, 2,
       "y.csv, line 1, column 2: the name is not valid UTF-8; give --encoding latin1"},
      {"Latin-1 site", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\n\xe9t\xe9,3,4\n"}}, 2,
       "y.csv, line 3, column 1: the name is not valid UTF-8"},
      {"Latin-1 level", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "site,f\ns1,a\ns2,b\ns3,\xe9\ns4,a\ns5,b\n"}}, 2,
       "x.csv, line 4, column 2: the name is not valid UTF-8"},
      {"factor that is no column", {"--y", "y.csv", "--x", "x.csv", "--factor", "e1,nope"},
       {{"y.csv", y5}, {"x.csv", x5}}, 2, "x.csv: --factor or --numeric names \"nope\", which is no column"},
      {"factor and number", {"--y", "y.csv", "--x", "x.csv", "--factor", "e1", "--numeric", "e1"},
       {{"y.csv", y5}, {"x.csv", x5}}, 2, "\"e1\" is given to both --factor and --numeric"},
      {"empty name in --factor", {"--y", "y.csv", "--x", "x.csv", "--factor", "e1,"}, {{"y.csv", y5}, {"x.csv", x5}},
       2, "--factor takes column names separated by commas"},
      {"--factor without X or Z", {"--y", "y.csv", "--factor", "e1"}, {{"y.csv", y5}}, 2,
       "--factor and --numeric apply to the --x and --z tables"},
      {"condition that is no column", {"--y", "y.csv", "--x", "x.csv", "--condition", "e1,nope"},
       {{"y.csv", y5}, {"x.csv", x5}}, 2, "x.csv: --condition names \"nope\", which is no column"},
      {"--condition without X", {"--y", "y.csv", "--condition", "e1"}, {{"y.csv", y5}}, 2,
       "--condition names columns of the --x table"},
      {"every column of X a condition", {"--y", "y.csv", "--x", "x.csv", "--condition", "e1", "--permutations", "9"},
       {{"y.csv", y5}, {"x.csv", "site,e1\ns1,1\ns2,4\ns3,2\ns4,3\ns5,1\n"}}, 2,
       "every column of X is a covariable (--condition): none is left to constrain"},
      {"a column without value, --na omit", {"--y", "y.csv", "--x", "x.csv", "--na", "omit"},
       {{"y.csv", y5}, {"x.csv", "site,e1,e2\ns1,1,NA\ns2,4,\ns3,2,NA\ns4,3,NA\ns5,1,NA\n"}}, 2,
       "x.csv: the column \"e2\" has no value (every cell is missing): --na omit would leave out every site"},
      {"a missing value", {"--y", "y.csv", "--x", "x.csv"}, {{"y.csv", y5}, {"x.csv", "site,e1\ns1,1\ns2,NA\ns3,2\ns4,3\ns5,1\n"}},
       2, "missing value \"NA\"; the analysis needs every value (--na omit leaves out the sites with a missing value)"},
      {"text read as numbers", {"--y", "y.csv", "--x", "x.csv", "--numeric", "f"}, {{"y.csv", y5}, {"x.csv", x5}}, 2,
       "x.csv, line 2, column 3 (f), site \"s1\": not a number: \"a\""},
      {"NA in X", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "site,e1,f\ns1,0.5,a\ns2,1,b\ns3,NA,a\ns4,2,c\ns5,1.5,b\n"}}, 2,
       "x.csv, line 4, column 2 (e1), site \"s3\": missing value \"NA\"; the analysis needs every value"},
      {"NA in a factor", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "site,e1,f\ns1,0.5,a\ns2,1,b\ns3,3,a\ns4,2,NA\ns5,1.5,b\n"}}, 2,
       "x.csv, line 5, column 3 (f), site \"s4\": missing value \"NA\""},
      {"bad --na", {"--y", "y.csv", "--na", "drop"}, {{"y.csv", y5}}, 2, "--na takes only omit"},
      {"too few sites once NA are left out", {"--y", "y.csv", "--na", "omit"},
       {{"y.csv", "\"\",a,b\nr1,1,2\nr2,NA,3\n"}}, 3, "fewer than two sites"},
      {"1e999", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,1e999,3\n"}}, 2,
       "y.csv, line 3, column 2 (a), site \"r2\": not a finite number: \"1e999\""},
      {"data file with 1e999", {"--data", "d.txt"}, {{"d.txt", "2 1 0\n1\n1e999\n"}}, 2,
       "d.txt, object 2, variable Y no. 1: value too large for a double-precision number (not finite)"},
      {"bad --transform", {"--y", "y.csv", "--transform", "sqrt"}, {{"y.csv", y5}}, 2, "--transform"},
      {"hellinger of a negative value", {"--y", "y.csv", "--transform", "hellinger"},
       {{"y.csv", "\"\",a,b\nr1,1,2\nr2,-1,3\nr3,1,1\n"}}, 3,
       "--transform hellinger: site \"r2\", species \"a\" is -1; the transformation needs values of 0 or more"},
      {"log1p of -1", {"--y", "y.csv", "--transform", "log1p", "--lang", "fr"},
       {{"y.csv", "\"\",a,b\nr1,1,2\nr2,-1,3\nr3,1,1\n"}}, 3,
       "--transform log1p: site \"r2\", espece \"a\" vaut -1; log(x + 1) demande des valeurs superieures a -1"},
      {"standardize of a constant species", {"--y", "y.csv", "--transform", "standardize"},
       {{"y.csv", "\"\",a,b\nr1,1,2\nr2,5,2\nr3,1,2\n"}}, 3,
       "--transform standardize: the species \"b\" is constant (zero standard deviation)"},
      {"bad --scores", {"--y", "y.csv", "--scores", "r"}, {{"y.csv", y5}}, 2, "--scores"},
      {"bad --encoding", {"--y", "y.csv", "--encoding", "cp1252"}, {{"y.csv", y5}}, 2, "--encoding"},
      {"tests of a constant X", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9"},
       {{"y.csv", y5}, {"x.csv", "site,c\ns1,3\ns2,3\ns3,3\ns4,3\ns5,3\n"}}, 3,
       "the permutation tests need at least one explanatory variable kept"},
      {"transform of a data file", {"--data", "d.txt", "--transform", "log1p"}, {{"d.txt", "2 1 0\n1\n-2\n"}}, 3,
       "--transform log1p: site \"2\", species \"Y1\" is -2"},
      {"dummy named as a column", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", y5}, {"x.csv", "site,fb,f\ns1,0.5,a\ns2,1,b\ns3,3.5,a\ns4,2,c\ns5,1.5,b\n"}}, 2,
       "x.csv: the coded variable \"fb\" would have the name of another"},
  };
  expect_refusals("tables_bad", cases);
}

// Which columns are factors: any text, or quoted numbers in a file that quotes text
// (R's write.csv); a file without quotes, or quoting every value, has numbers; the
// options override.
TEST(batch_tables, factors_as_r_writes_them_and_as_the_options_say) {
  const std::string y = y5;
  // Quotes alone do not decide. Where e1 is bare and g is quoted, the quotes mark g as a factor.
  // Where all the values are quoted and all are numbers, they mark nothing and both columns stay
  // numeric. Where all are quoted but f holds text, the table is one of factors and g, with its
  // codes 1 to 3, is one as well.
  const struct {
    const char* what;
    std::string x;
    // Added after the common arguments; empty where the file alone has to settle which columns are
    // factors.
    std::vector<std::string> options;
    std::vector<std::string> factors;  // the columns read as factors
  } cases[] = {
      {"no quotes, text", "site,e1,f\ns1,1,a\ns2,2,b\ns3,3,a\ns4,4,c\ns5,5,b\n", {}, {"f"}},
      {"no quotes, numbers", "site,e1,g\ns1,1,1\ns2,2,2\ns3,3,1\ns4,4,3\ns5,5,2\n", {}, {}},
      {"write.csv: quoted codes beside unquoted numbers",
       "\"\",\"e1\",\"g\"\n\"s1\",1,\"1\"\n\"s2\",2,\"2\"\n\"s3\",3,\"1\"\n\"s4\",4,\"3\"\n\"s5\",5,\"2\"\n", {}, {"g"}},
      {"write.csv: a table of factors, every field quoted",
       "\"\",\"f\",\"g\"\n\"s1\",\"a\",\"1\"\n\"s2\",\"b\",\"2\"\n\"s3\",\"a\",\"1\"\n\"s4\",\"c\",\"3\"\n\"s5\",\"b\",\"2\"\n",
       {}, {"f", "g"}},
      {"every value a quoted number",
       "\"\",\"e1\",\"g\"\n\"s1\",\"1\",\"1\"\n\"s2\",\"2\",\"2\"\n\"s3\",\"3\",\"1\"\n\"s4\",\"4\",\"3\"\n\"s5\",\"5\",\"2\"\n",
       {}, {}},
      {"--numeric over quoting",
       "\"\",\"e1\",\"g\"\n\"s1\",1,\"1\"\n\"s2\",2,\"2\"\n\"s3\",3,\"1\"\n\"s4\",4,\"3\"\n\"s5\",5,\"2\"\n",
       {"--numeric", "g"}, {}},
      {"--factor over numbers", "site,e1,g\ns1,1,1\ns2,2,2\ns3,3,1\ns4,4,3\ns5,5,2\n", {"--factor", "g"}, {"g"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--y", "y.csv", "--x", "x.csv", "--out", "out", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_result r = run_batch("tables_factors", args, {{"y.csv", y}, {"x.csv", c.x}});
    // Stops the test at the first failed run, since the files read below would not be there to
    // parse.
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    // Compared as a whole vector, so the order of the names counts too: for the table of two
    // factors it has to be f, then g, as in the header.
    std::vector<std::string> got;
    for (const auto& f : summary["factors"]) got.push_back(f["name"]);
    EXPECT_EQ(got, c.factors) << c.what;
    // Factors have centroids; a table of numbers has no centroids.csv. In the biplot the
    // centroids are points and the factors' dummies no arrows.
    EXPECT_EQ(folder_entries(r.dir + "/out").size(), c.factors.empty() ? 7u : 8u) << c.what;
    // Holds in both directions: a table with a factor must have the group of centroids, and a
    // purely numeric one must not have it.
    const std::string svg = read_file(r.dir + "/out/biplot.svg");
    EXPECT_EQ(svg.find("<g id=\"centroids\">") != std::string::npos, !c.factors.empty()) << c.what;
    // Cuts out the text from the opening of the group of variable labels to the first closing tag
    // after it, which relies on that group having no group nested inside. Without this cut, a
    // label elsewhere in the drawing could be taken for an arrow's. With factors alone there may
    // be no such group, and the empty string then contains no dummy.
    const std::size_t from = svg.find("<g id=\"variables-labels\">");
    const std::string arrows = from == std::string::npos ? "" : svg.substr(from, svg.find("</g>", from) - from);
    for (const auto& f : summary["factors"])
      for (const auto& level : f["levels"]) {
        // A dummy's name is the factor's name followed by the level: f and a give "fa".
        const std::string dummy = f["name"].get<std::string>() + level.get<std::string>();
        // The bracket before and the closing tag after make this a search for the whole label, so
        // a longer name that merely contains "fa" does not match.
        EXPECT_EQ(arrows.find(">" + dummy + "</text>"), std::string::npos) << c.what << ": " << dummy;
      }
  }
}

// --na omit: the sites with a missing value in Y or X go, named on the screen, and the
// run is that of the tables without them; a level that only they had goes too.
TEST(batch_tables, na_omit_is_the_run_without_those_sites) {
  // The missing value of Y is at s3 and that of X, an empty cell, at s6, so the sites to leave out
  // are the union over both tables and neither table alone gives it. Level c is at s4, which
  // stays, so no level is lost in this first run.
  const std::string y = "\"\",sp1,sp2,sp3\ns1,1,4,0\ns2,3,1,2\ns3,0,NA,5\ns4,2,2,2\ns5,6,0,1\ns6,1,1,1\ns7,2,5,3\n";
  const std::string x = "site,e1,f\ns1,0.5,a\ns2,1,b\ns3,3.5,a\ns4,2,c\ns5,1.5,b\ns6,,a\ns7,4,b\n";
  const std::string y_without = "\"\",sp1,sp2,sp3\ns1,1,4,0\ns2,3,1,2\ns4,2,2,2\ns5,6,0,1\ns7,2,5,3\n";
  const std::string x_without = "site,e1,f\ns1,0.5,a\ns2,1,b\ns4,2,c\ns5,1.5,b\ns7,4,b\n";
  const batch_result r = run_batch("tables_na", {"--y", "y.csv", "--x", "x.csv", "--na", "omit", "--out", "out"},
                                   {{"y.csv", y}, {"x.csv", x}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared in full and without -q, so any further warning on the error stream would fail here.
  // The sites are named in the order of the table.
  EXPECT_EQ(r.err, "canordo-batch: 2 sites left out for a missing value (--na omit): s3, s6\n");
  const batch_result plain = run_batch("tables_na_plain", {"--y", "y.csv", "--x", "x.csv", "--out", "out"},
                                       {{"y.csv", y_without}, {"x.csv", x_without}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The tables must agree byte for byte, which holds only if the sites go before anything is
  // computed from the values, means included. summary.json is not compared, because it records the
  // omission and the settings, which differ between the two runs.
  for (const char* file : {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv", "centroids.csv"})
    EXPECT_EQ(read_file(r.dir + "/out/" + file), read_file(plain.dir + "/out/" + file)) << file;
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  EXPECT_EQ(summary["sites_omitted"], (std::vector<std::string>{"s3", "s6"}));
  EXPECT_EQ(summary["settings"]["na"], "omit");

  // Level c only at a site left out: dropped with a warning.
  const std::string x_c = "site,e1,f\ns1,0.5,a\ns2,1,b\ns3,3.5,c\ns4,2,a\ns5,1.5,b\ns6,1,a\ns7,4,b\n";
  // This X has no missing value. Site s3 goes because of the NA in Y, and it is the only site with
  // level c, so a gap in one table removes a level from a factor in the other. The factor is left
  // with a and b, as the console output checked below shows.
  const batch_result c = run_batch("tables_na_level", {"--y", "y.csv", "--x", "x.csv", "--na", "omit", "--out", "out"},
                                   {{"y.csv", y}, {"x.csv", x_c}});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("factor \"f\": levels without any site left out: c\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("canordo-batch: 1 site left out for a missing value (--na omit): s3\n"), std::string::npos)
      << c.err;
  EXPECT_NE(c.out.find("f (a, b)"), std::string::npos) << c.out;
}

// --transform gives vegan's PCA of decostand(dune, method) (and of log1p(dune)).
TEST(batch_tables, transformations_equal_vegans_decostand) {
  // The names double as parts of the fixtures' file names, so a transformation added here needs a
  // pca_dune_<name>_eigenvalues.csv beside the others.
  for (const char* t : {"hellinger", "chord", "presence", "standardize", "log1p"}) {
    const batch_result r =
        run_batch("tables_transform", {"--y", fixture("dune.csv"), "--transform", t, "--out", "out"}, {});
    ASSERT_EQ(r.status, 0) << t << r.err;
    EXPECT_NE(r.out.find("Y transformed before the analysis: " + std::string(t) + "\n"), std::string::npos);
    // The two files have different layouts: the eigenvalue is in the third column of the program's
    // file and in the second of vegan's. The equal row counts, header included, are asserted
    // before any row is indexed.
    const cells ours = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
    const cells theirs = csv_cells(read_file(fixture("pca_dune_" + std::string(t) + "_eigenvalues.csv")));
    ASSERT_EQ(ours.size(), theirs.size()) << t;
    // The tolerance is a share of the first eigenvalue, the largest, and not of each one. With a
    // first eigenvalue of 10 all must agree within 1e-9, so the smallest are not held to digits
    // that rounding in the decomposition can change.
    const double first = std::strtod(theirs[1][1].c_str(), nullptr);
    for (std::size_t i = 1; i < theirs.size(); ++i)
      EXPECT_NEAR(std::strtod(ours[i][2].c_str(), nullptr), std::strtod(theirs[i][1].c_str(), nullptr), 1e-10 * first)
          << t << " " << theirs[i][0];
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    EXPECT_EQ(summary["settings"]["transform"], t);
  }
}

// Y from standard input; Latin-1 names read with --encoding latin1 and written as UTF-8.
TEST(batch_tables, standard_input_and_latin1) {
  // Asking for --version runs no analysis; the call serves to make the folder with y.csv in it.
  // The program is then started through the shell, which can redirect its standard input. The byte
  // E9 is e acute in Latin-1 and is not valid UTF-8 before a comma.
  const batch_result setup = run_batch("tables_stdin", {"--version"}, {{"y.csv", "\"\",caf\xe9,b\nr1,1,2\nr2,3,4\nr3,0,5\n"}});
  const std::string cmd = "cd '" + setup.dir + "' && '" + build_folder() +
                          "/canordo-batch' --y - --encoding latin1 --out out -q < y.csv 2> err.txt";
  // std::system returns a wait status, not an exit status, hence WEXITSTATUS. The shell passes on
  // the status of the last command it ran, here canordo-batch, whose messages are in err.txt.
  const int st = std::system(cmd.c_str());
  ASSERT_EQ(WEXITSTATUS(st), 0) << read_file(setup.dir + "/err.txt");
  const cells species = csv_cells(read_file(setup.dir + "/out/species.csv"));
  // Latin-1 E9 is the code point U+00E9, which UTF-8 writes as the two bytes C3 A9. Row 0 is the
  // header, so row 1 is the first species.
  EXPECT_EQ(species[1][0], "caf\xc3\xa9");
  const auto summary = nlohmann::json::parse(read_file(setup.dir + "/out/summary.json"));
  // The input is recorded as it was given, a dash, and not under a made-up file name.
  EXPECT_EQ(summary["settings"]["input"]["y"], "-");
  // Refused in standard input, the message names it.
  const std::string bad = "cd '" + setup.dir + "' && printf 'a,b\\nr,x\\n' | '" + build_folder() +
                          "/canordo-batch' --y - --out out2 2> err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
  EXPECT_EQ(read_file(setup.dir + "/err.txt"),
            "canordo-batch: standard input, line 2, column 2 (b), site \"r\": not a number: \"x\"\n");
}

// With --force, the tests.csv and centroids.csv of an earlier run that this one does not
// write are removed, so that the folder holds one run.
TEST(batch_tables, force_removes_what_an_earlier_run_wrote_and_this_one_does_not) {
  // X has a factor and permutations are asked for, so this run writes the optional files of both
  // kinds, centroids and tests. x2.csv keeps e1 for the same sites but has no factor, and the
  // second run asks for no tests.
  const batch_result first = run_batch("tables_force", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--out", "out", "-q"},
                                       {{"y.csv", y5}, {"x.csv", x5}, {"x2.csv", "site,e1\ns1,0.5\ns2,1\ns3,3.5\ns4,2\ns5,1.5\n"}});
  ASSERT_EQ(first.status, 0) << first.err;
  // The full list is checked first, so that the files absent after the second run are known to
  // have been there and removed.
  EXPECT_EQ(folder_entries(first.dir + "/out"),
            (std::vector<std::string>{"biplot.csv", "biplot.svg", "centroids.csv", "eigenvalues.csv", "eigenvalues.svg",
                                      "sites.csv", "species.csv", "summary.json", "tests.csv", "tests.svg"}));
  // Started through the shell in the folder of the first run, because it has to find that run's
  // results in out. There is no -q, as the note on the removed files goes to standard output,
  // which is kept in out.txt.
  const std::string cmd = "cd '" + first.dir + "' && '" + build_folder() +
                          "/canordo-batch' --y y.csv --x x2.csv --out out --force > out.txt 2> err.txt";
  ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << read_file(first.dir + "/err.txt");
  EXPECT_EQ(folder_entries(first.dir + "/out"),
            (std::vector<std::string>{"biplot.csv", "biplot.svg", "eigenvalues.csv", "eigenvalues.svg", "sites.csv",
                                      "species.csv", "summary.json"}));
  const std::string out = read_file(first.dir + "/out.txt");
  EXPECT_NE(out.find("; removed the old tests.csv, tests.svg, centroids.csv of another run\n"), std::string::npos)
      << out;
}

}  // namespace

namespace {

// A file larger than the memory the process may take (a limit of 400 MB here) is refused
// in terms of its size before it is read; a stream that never ends, once it has grown
// past what fits. Nothing is written.
// summary.json is written a member at a time (its long arrays are never held whole, as
// a document or as text), yet its bytes are nlohmann's own layout of its content, for
// every kind of member: CCA's weights, factors and their centroids, sites left out, the
// tests, names to escape, a table without axes, the PCA of Y alone.
TEST(batch_tables, summary_json_is_the_layout_of_its_own_document) {
  // The names need escaping in JSON, in CSV or in both: doubled quotes, a backslash, a comma
  // inside a quoted site and a two-byte UTF-8 letter. The literal is split after \xa9 because a
  // hexadecimal escape takes in all the hex digits that follow, and the 3 of the site's name would
  // become part of it.
  const std::string y = "\"\",\"sp \"\"1\"\"\",sp\\2,sp3\n\"s,1\",1,4,0\ns2,3,1,2\ns\xc3\xa9" "3,0,2,5\ns4,2,2,2\n"
                        "s5,6,0,1\ns6,2,5,1\ns7,4,1,3\n";
  // The NA in e2 at s2 makes --na omit leave out one site, which fills the list of omitted sites.
  // Level b is also at s5, so the factor keeps its three levels.
  const std::string x = "site,e1,f,e2\n\"s,1\",0.5,a,1\ns2,1,b,NA\ns\xc3\xa9" "3,3.5,a,2\ns4,2,c,7\ns5,1.5,b,3\n"
                        "s6,2.5,c,1\ns7,0,a,4\n";
  std::string large = "5000 5 2\n";  // counts 1 to 8, and two explanatory variables
  // A fixed start gives the same table on each run, so a failure can be repeated.
  unsigned state = 7;
  for (int i = 0; i < 5000; ++i) {
    // Unsigned arithmetic wraps around by definition, so the product may overflow. The shift drops
    // the low 16 bits, which repeat with short periods in a generator of this kind, and the
    // remainder plus 1 falls between 1 and 8. Seven numbers make a row: five of Y and two of X.
    for (int k = 0; k < 7; ++k) large += std::to_string(((state = state * 1103515245u + 12345u) >> 16) % 8 + 1) + " ";
    large += "\n";
  }
  // In the case without axes both columns of Y are 1 at all four sites, so there is no variance to
  // explain and the lists of axes are empty. The case of 5000 sites must pass 1u << 20 = 1048576
  // bytes; the others leave at_least at 0, which any text satisfies.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    std::size_t at_least = 0;  // bytes of summary.json
  } cases[] = {
      {"CCA with a factor, a site left out and tests",
       {"--y", "y.csv", "--x", "x.csv", "--method", "cca", "--na", "omit", "--permutations", "19"},
       {{"y.csv", y}, {"x.csv", x}}},
      {"RDA of the residuals, scores as vegan's", {"--y", "y.csv", "--x", "x.csv", "--na", "omit", "--analysis",
                                                   "residuals", "--scores", "vegan"},
       {{"y.csv", y}, {"x.csv", x}}},
      {"PCA", {"--y", "y.csv"}, {{"y.csv", y}}},
      {"no axes", {"--data", "d.txt"}, {{"d.txt", "4 2 1\n1 1 2\n1 1 3\n1 1 1\n1 1 5\n"}}},
      {"a summary of more than a megabyte, written in several pieces", {"--data", "d.txt"}, {{"d.txt", large}}, 1u << 20},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", "out", "-q"});
    const batch_result r = run_batch("summary_layout", args, c.files);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const std::string text = read_file(r.dir + "/out/summary.json");
    const nlohmann::json document = nlohmann::json::parse(text);
    // Parsing and dumping again gives the library's own layout: an indent of one space, members in
    // alphabetical order, UTF-8 left as it is and numbers in their shortest exact form. The text
    // has to match in all of this, so a member added to the writer must go in its alphabetical
    // place. A member written twice would fail too, since parsing keeps one of them.
    EXPECT_EQ(document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", text) << c.what;
    EXPECT_FALSE(document["analyses"].empty()) << c.what;
    EXPECT_GE(text.size(), c.at_least) << c.what;
  }
}

// CA and CCA leave out a species absent from every site, as vegan does (a subset of a
// table's sites often has some): said, listed in summary.json, and the tables those of the
// table without it. RDA keeps it.
TEST(batch_tables, cca_leaves_out_species_absent_from_every_site) {
  // The table is rebuilt from its cells with two species of zeros, one after the third species and
  // one at the end. Removing a column from the middle shifts those after it, so a name paired with
  // the wrong values would show.
  const cells dune = csv_cells(read_file(fixture("dune.csv")));
  std::string with_ghosts;
  for (std::size_t i = 0; i < dune.size(); ++i) {
    std::string line;
    for (std::size_t j = 0; j < dune[i].size(); ++j) {
      // Header and site names are quoted and the counts left bare, as in a file from write.csv.
      line += (j ? "," : "") + std::string(i == 0 || j == 0 ? "\"" + dune[i][j] + "\"" : dune[i][j]);
      if (j == 3) line += i == 0 ? ",\"Ghost\"" : ",0";  // among the others, and one last
    }
    with_ghosts += line + (i == 0 ? ",\"Ghost2\"\n" : ",0\n");
  }
  // Each run has a tag of its own, as the results of one are compared with those of another
  // afterwards.
  auto run = [&](const char* tag, const char* method, const std::string& y) {
    return run_batch(tag, {"--y", "y.csv", "--x", fixture("dune_env.csv"), "--method", method, "--out", "out"},
                     {{"y.csv", y}});
  };
  const batch_result ghosts = run("tables_ghosts", "cca", with_ghosts), plain = run("tables_no_ghosts", "cca",
                                                                                    read_file(fixture("dune.csv")));
  ASSERT_EQ(ghosts.status, 0) << ghosts.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(ghosts.err.find("canordo-batch: species left out, absent from every site (CA and CCA cannot weight "
                            "them): Ghost, Ghost2\n"),
            std::string::npos)
      << ghosts.err;
  // Equal bytes mean that the species are gone before the weights are computed and that the
  // remaining names still stand beside their own values.
  for (const char* file : {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv", "centroids.csv"})
    EXPECT_EQ(read_file(ghosts.dir + "/out/" + file), read_file(plain.dir + "/out/" + file)) << file;
  const auto summary = nlohmann::json::parse(read_file(ghosts.dir + "/out/summary.json"));
  EXPECT_EQ(summary["species_left_out"], (std::vector<std::string>{"Ghost", "Ghost2"}));
  // The table given has 32 species; the count is that of the analysis, 30, after the two are left
  // out.
  EXPECT_EQ(summary["counts"]["species"], 30);
  EXPECT_EQ(nlohmann::json::parse(read_file(plain.dir + "/out/summary.json"))["species_left_out"].size(), 0u);
  // RDA does not divide by a species' total, so a column of zeros is no obstacle. The line break
  // before the name ties the match to the start of a row, and the comma after it keeps Ghost2 from
  // matching.
  const batch_result rda = run("tables_ghosts_rda", "rda", with_ghosts);
  ASSERT_EQ(rda.status, 0) << rda.err;
  EXPECT_NE(read_file(rda.dir + "/out/species.csv").find("\nGhost,"), std::string::npos);
}

// A wide header over many empty lines (or lines inside quotes) holds few rows: the room
// made for the values follows the separators, not the lines times the columns (3,000
// columns over 30,000 empty lines asked for 720 MB before).
TEST(batch_tables, many_empty_lines_under_a_wide_header_need_little_memory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  std::string y = "\"\"";
  for (int j = 0; j < 3000; ++j) y += ",s" + std::to_string(j);
  for (int i = 0; i < 3; ++i) {
    y += "\nr" + std::to_string(i);
    // The value is 1 where j + i is a multiple of 3, so each species is at exactly one of the
    // three sites and each site has 1000 species. No row or column is empty and the sites differ
    // from one another.
    for (int j = 0; j < 3000; ++j) y += (j + i) % 3 ? ",0" : ",1";
  }
  // The first of these line breaks ends the row r2; the other 29,999 make the empty lines.
  y += std::string(30000, '\n');
  const batch_result setup = run_batch("tables_empty_lines", {"--version"}, {{"y.csv", y}});
  // ulimit -v counts in units of 1024 bytes and limits address space, not memory in use. The
  // parentheses confine it to a subshell, which exec replaces with the program. One thread is
  // asked for because the stack of each further thread reserves address space that counts against
  // the limit.
  const std::string cmd = "cd '" + setup.dir + "' && (ulimit -v 400000; exec '" + build_folder() +
                          "/canordo-batch' --y y.csv --threads 1 --out out -q 2> err.txt)";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << read_file(setup.dir + "/err.txt");
  // The header and three sites: an empty line is no site.
  EXPECT_EQ(csv_cells(read_file(setup.dir + "/out/sites.csv")).size(), 4u);
}

// The axes of an RDA do not depend on the units of Y: dune in units 10^4 times smaller
// and 10^8 times larger has the same axes, eigenvalues times the square of the unit, and
// the same R2 (the console's limits on the eigenvalues, in the data's units, dropped real
// axes of the first and refused the second as having a negative eigenvalue). Values so
// small that their squares underflow are refused, saying so.
TEST(batch_tables, the_axes_do_not_depend_on_the_units_of_y) {
  const cells dune = csv_cells(read_file(fixture("dune.csv")));
  // Writes the dune table with its values multiplied by unit and its names unchanged. Unit 1 takes
  // the same route, so the reference differs from the other runs in scale alone.
  auto scaled = [&](double unit) {
    std::string text;
    for (std::size_t i = 0; i < dune.size(); ++i) {
      for (std::size_t j = 0; j < dune[i].size(); ++j) {
        if (j) text += ",";
        if (i == 0 || j == 0) {
          text += "\"" + dune[i][j] + "\"";
        } else {
          char cell[40];
          // 17 significant digits are enough to read back the same double, so writing the table as
          // text adds no rounding of its own.
          std::snprintf(cell, sizeof cell, "%.17g", number(dune[i][j]) * unit);
          text += cell;
        }
      }
      text += "\n";
    }
    return text;
  };
  auto run = [&](const std::string& tag, double unit) {
    return run_batch(tag, {"--y", "y.csv", "--x", fixture("dune_env.csv"), "--out", "out"}, {{"y.csv", scaled(unit)}});
  };
  const batch_result one = run("tables_units_1", 1);
  ASSERT_EQ(one.status, 0) << one.err;
  const cells want = csv_cells(read_file(one.dir + "/out/eigenvalues.csv"));
  const auto r2 = nlohmann::json::parse(read_file(one.dir + "/out/summary.json"))["r_squared"];
  // Eigenvalues of an RDA are variances and go with the square of the unit: by 1e-8 for the first
  // unit and by 1e16 for the second. Dividing by unit * unit brings them back to the reference.
  for (double unit : {1e-4, 1e8}) {
    SCOPED_TRACE(unit);
    const batch_result r = run("tables_units_" + std::to_string(unit), unit);
    ASSERT_EQ(r.status, 0) << r.err;
    const cells got = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 1; i < want.size(); ++i) {
      EXPECT_EQ(got[i][1], want[i][1]);
      // As for vegan's eigenvalues, the allowance is relative to the first one, here 1e-9 of it.
      EXPECT_NEAR(number(got[i][2]) / (unit * unit), number(want[i][2]), 1e-9 * number(want[1][2])) << want[i][1];
    }
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    // R2 is a ratio of two variances, so the unit cancels and needs no rescaling.
    EXPECT_NEAR(summary["r_squared"]["r_squared"].get<double>(), r2["r_squared"].get<double>(), 1e-12);
  }
  // The largest value of dune is 9, so here it is 9e-155 and its square 8.1e-309, below the
  // smallest normal double, about 2.2e-308, where digits are lost. The tag is written out because
  // std::to_string(1e-155) gives "0.000000".
  const batch_result tiny = run("tables_units_tiny", 1e-155);
  EXPECT_EQ(tiny.status, 3);
  EXPECT_NE(tiny.err.find("the values of Y are too small (the largest is 9e-155): their squares underflow"),
            std::string::npos)
      << tiny.err;
}

TEST(batch_tables, a_file_that_cannot_fit_says_so_by_its_size) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  // Makes an empty folder for the test; the commands below write their files there.
  const batch_result setup = run_batch("tables_large", {"--version"}, {});
  const std::string dir = setup.dir;
  // truncate sets the length without writing data, so the file of 1 GiB, 1024 * 1024 * 1024 =
  // 1073741824 bytes, takes next to no disk space where sparse files are supported.
  ASSERT_EQ(std::system(("truncate -s 1G '" + dir + "/large.csv'").c_str()), 0);
  // The file has a known size, which the message gives in full. /dev/zero has none and does not
  // end, so its message counts the bytes read so far; that number is not fixed, and the expected
  // text starts after it.
  const struct {
    const char* input;
    const char* message;
  } cases[] = {{"large.csv", "canordo-batch: large.csv: the file is 1073741824 bytes; this machine's memory cannot "
                             "hold it with its numbers\n"},
               {"/dev/zero", "bytes read; this machine's memory cannot hold the file with its numbers\n"}};
  for (const auto& c : cases) {
    const std::string cmd = "cd '" + dir + "' && (ulimit -v 400000; exec '" + build_folder() +
                            "/canordo-batch' --y " + c.input + " --out out 2> err.txt)";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << c.input;
    const std::string err = read_file(dir + "/err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The exact list shows that no folder out was made in either case. err.txt comes from the
    // shell's redirection and is overwritten by the second run.
    EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"err.txt", "large.csv"}));
  }
}

}  // namespace
