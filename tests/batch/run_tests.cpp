// canordo-batch as a user meets it: bad tables and bad options end with their message
// and status and write nothing; existing outputs are kept unless --force; the JSON
// summary holds the tables' numbers exactly; --orient gives both routes the same signs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

// Five sites by three species, small enough to follow by hand. Every row and every column has a
// sum above 0 (s1 sums to 5, sp2 to 9), so the same table serves RDA and CCA; a row or a column of
// zeros added here would turn the CCA runs below into refusals.
const std::string good_y = "\"\",\"sp1\",\"sp2\",\"sp3\"\ns1,1,4,0\ns2,3,1,2\ns3,0,2,5\ns4,2,2,2\ns5,6,0,1\n";
// The same five sites as good_y in reverse order, on purpose: a run that paired the rows by
// position instead of by name would still end with status 0, but with other numbers. Keep the two
// orders different when editing either table.
const std::string good_x = "site,e1,e2\ns5,1.5,2\ns4,2,7\ns3,3.5,1\ns2,1,0\ns1,0.5,4\n";

// Each case is one run of the program. Status 2 goes with a command line or a file that cannot be
// used as given; status 3 goes with tables that are read correctly but that the analysis cannot
// take, such as a single site or a variable without variance.
TEST(batch_run, refuses_bad_input_and_options_with_message_and_status_writing_nothing) {
  // An entry holds a label, the arguments, the files by name, the status and a piece of the
  // message. Limits are tested one step beyond: 2147483648 is 2^31, 18446744073709551616 is 2^64,
  // and 5 sites with 4 variables leave 5 - 4 - 1 = 0 degrees of freedom. Texts with zero bytes
  // give their length (20, 22), since a string built from a plain literal stops at the first zero
  // byte; change the text and the length must follow. There the digit 1 is spelled \x31 because \0
  // followed by 1 would read as one octal escape.
  const std::vector<refusal_case> cases = {
      {"no input", {}, {}, 2, "give --data FILE, or --y Y.csv"},
      {"unknown option", {"--y", "y.csv", "--colour"}, {{"y.csv", good_y}}, 2, "--colour"},
      {"bad method", {"--y", "y.csv", "--method", "pca"}, {{"y.csv", good_y}}, 2, "--method"},
      {"bad scaling", {"--y", "y.csv", "--scaling", "3"}, {{"y.csv", good_y}}, 2, "--scaling"},
      {"data and y", {"--data", "d.txt", "--y", "y.csv"}, {{"y.csv", good_y}}, 2, "excludes"},
      {"x without y", {"--data", "d.txt", "--x", "x.csv"}, {}, 2, "excludes"},
      // The command-line library's refusals in French too.
      {"unknown option, French", {"--lang", "fr", "--y", "y.csv", "--colour"}, {{"y.csv", good_y}}, 2,
       "erreur dans la ligne de commande: argument inattendu: --colour"},
      {"bad method, French", {"--lang", "fr", "--y", "y.csv", "--method", "pca"}, {{"y.csv", good_y}}, 2,
       "--method: pca n'est pas parmi {rda,cca}"},
      {"data and y, French", {"--lang", "fr", "--data", "d.txt", "--y", "y.csv"}, {{"y.csv", good_y}}, 2,
       "--data exclut --y"},
      {"x requires y, French", {"--lang", "fr", "--x", "x.csv"}, {}, 2, "--x demande --y"},
      // --lang twice is refused, in the language of the last one.
      {"lang twice", {"--lang", "fr", "--lang=en", "--y", "y.csv"}, {{"y.csv", good_y}}, 2,
       "command line error: --lang is given 2 times: give it once"},
      {"out twice, French", {"--lang", "fr", "--y", "y.csv", "--out", "a", "--out", "b"}, {{"y.csv", good_y}}, 2,
       "--out est donne 2 fois: donnez-le une fois"},
      {"scaling not a whole number", {"--y", "y.csv", "--scaling", "1.5"}, {{"y.csv", good_y}}, 2,
       "--scaling takes 1 or 2, not 1.5"},
      {"standard input twice", {"--y", "-", "--x", "-"}, {}, 2, "standard input (-) can give one table only"},
      {"too many permutations", {"--y", "y.csv", "--x", "y.csv", "--permutations", "2147483648"}, {{"y.csv", good_y}}, 2,
       "--permutations takes a whole number of permutations, from 0 (no tests) to 2147483647"},
      {"na with a data file", {"--data", "d.txt", "--na", "omit"}, {{"d.txt", "3 2 1\n1 2 0.5\n2 1 1.5\n3 3 2\n"}},
       2, "--na applies to the CSV tables (--y, --x, --z): a --data file has no missing values"},
      {"sep with a data file", {"--data", "d.txt", "--sep", ";"}, {{"d.txt", "3 2 1\n1 2 0.5\n2 1 1.5\n3 3 2\n"}},
       2, "--sep applies to the CSV tables (--y, --x, --z), not to a --data file"},
      {"encoding with a data file", {"--data", "d.txt", "--encoding", "latin1"},
       {{"d.txt", "3 2 1\n1 2 0.5\n2 1 1.5\n3 3 2\n"}}, 2,
       "--encoding applies to the CSV tables (--y, --x, --z), not to a --data file"},
      {"analysis without x", {"--y", "y.csv", "--analysis", "canonical"}, {{"y.csv", good_y}}, 2,
       "--analysis applies only with explanatory variables"},
      {"same axis twice", {"--y", "y.csv", "--axes", "2,2"}, {{"y.csv", good_y}}, 2, "two different axis numbers"},
      {"axes not numbers", {"--y", "y.csv", "--axes", "1;2"}, {{"y.csv", good_y}}, 2, "two different axis numbers"},
      {"bad separator", {"--y", "y.csv", "--sep", "|"}, {{"y.csv", good_y}}, 2, "--sep takes , or ; or tab"},
      {"axis beyond the analyses", {"--y", "y.csv", "--axes", "1,9"}, {{"y.csv", good_y}}, 2,
       "--axes 1,9: the analyses have only 3 axes"},
      {"missing file", {"--y", "nothere.csv"}, {}, 2, "cannot read nothere.csv: No such file or directory"},
      {"NA", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,NA,3\n"}}, 2,
       "y.csv, line 3, column 2 (a), site \"r2\": missing value \"NA\"; the analysis needs every value"},
      {"empty cell", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,\nr2,2,3\n"}}, 2,
       "y.csv, line 2, column 3 (b), site \"r1\": missing value \"\""},
      {"text cell in X read as numbers", {"--y", "y.csv", "--x", "x.csv", "--numeric", "e1"},
       {{"y.csv", good_y}, {"x.csv", "site,e1,e2\ns5,1,2\ns4,2,7\ns3,high,1\ns2,1,0\ns1,0,4\n"}}, 2,
       "x.csv, line 4, column 2 (e1), site \"s3\": not a number: \"high\""},
      {"ragged row", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,3\n"}}, 2,
       "y.csv, line 3 (site \"r2\"): 2 fields, the header has 3"},
      {"open quote", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\n\"r1,1,2\nr2,3,4\n"}}, 2,
       "y.csv, line 2, column 1: the quote opened here is never closed"},
      {"name twice", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,3,4\nr1,5,6\n"}}, 2,
       "y.csv: the name \"r1\" is given twice (lines 2 and 4)"},
      {"site missing from X", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", good_y}, {"x.csv", "site,e1,e2\ns5,1,2\ns4,2,7\ns2,1,0\ns1,0,4\n"}}, 2,
       "the site \"s3\" of y.csv (line 4) is not in x.csv"},
      {"site missing from Y", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", good_y}, {"x.csv", good_x + "s6,1,1\n"}}, 2, "the site \"s6\" of x.csv (line 7) is not in y.csv"},
      {"output folder is a file", {"--y", "y.csv", "--out", "y.csv"}, {{"y.csv", good_y}}, 2,
       "cannot create the folder y.csv"},
      {"one site", {"--y", "y.csv"}, {{"y.csv", "\"\",a,b\nr1,1,2\n"}}, 3, "fewer than two sites"},
      {"negative value in CA", {"--y", "y.csv", "--method", "cca"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,-1,3\n"}}, 3,
       "CA and CCA need values of 0 or more: site \"r2\", species \"a\" is -1"},
      {"empty site in CA", {"--y", "y.csv", "--method", "cca"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,0,0\nr3,1,1\n"}}, 3,
       "the site \"r2\" sums to 0"},
      {"constant variable of a data file", {"--data", "d.txt"}, {{"d.txt", "3 1 1\n1 3\n2 3\n4 3\n"}}, 3,
       "the explanatory variable \"X1\" has zero variance"},
      {"French message", {"--y", "y.csv", "--lang", "fr"}, {{"y.csv", "\"\",a,b\nr1,1,2\nr2,x,3\n"}}, 2,
       "y.csv, ligne 3, colonne 2 (a), site \"r2\": pas un nombre: \"x\""},
      {"French usage", {"--lang", "fr"}, {}, 2, "indiquez --data FICHIER"},
      {"data file with a letter", {"--data", "d.txt"}, {{"d.txt", "3 2 1\n1 2 3\n4 x5 6\n7 8 9\n"}}, 2,
       "d.txt, object 2, variable Y no. 2: not a number: 'x5'"},
      {"data file ends early", {"--data", "d.txt", "--lang", "fr"}, {{"d.txt", "3 2 0\n1 2\n3 4\n"}}, 2,
       "d.txt, objet 3, variable Y no 1: le fichier se termine avant la fin des donnees"},
      {"data file with one object", {"--data", "d.txt"}, {{"d.txt", "1 2 0\n1 2\n"}}, 3, "fewer than two sites"},
      {"data file without X asked for residuals", {"--data", "d.txt", "--analysis", "residuals"},
       {{"d.txt", "2 2 0\n1 2\n3 4\n"}}, 2, "--analysis applies only with explanatory variables"},
      {"more variables than sites in a data file", {"--data", "d.txt"}, {{"d.txt", "2 1 3\n1 1 2 3\n2 3 1 2\n"}}, 3,
       "more explanatory variables than sites"},
      {"negative permutations", {"--y", "y.csv", "--x", "x.csv", "--permutations", "-1"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--permutations takes a whole number of permutations, from 0 (no tests) to 2147483647"},
      {"permutations not a number", {"--y", "y.csv", "--x", "x.csv", "--permutations", "99x"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--permutations takes a whole number"},
      {"by other than axis", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--by", "foo"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--by takes axis (every canonical axis), term (each term after the ones before it), margin (each term after all the others) or overall (the overall test alone)"},
      {"by without permutations", {"--y", "y.csv", "--x", "x.csv", "--by", "axis"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--seed, --by and --cca-weights apply only with --permutations N"},
      {"cca weights without permutations", {"--y", "y.csv", "--x", "x.csv", "--method", "cca", "--cca-weights", "fixed"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--seed, --by and --cca-weights apply only with --permutations N"},
      {"cca weights other than moving or fixed",
       {"--y", "y.csv", "--x", "x.csv", "--method", "cca", "--permutations", "9", "--cca-weights", "held"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--cca-weights takes moving (each row's weight moves with it) or fixed"},
      {"negative seed", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--seed", "-3"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--seed takes a whole number from 0 to 18446744073709551615"},
      {"seed beyond 64 bits", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--seed", "18446744073709551616"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--seed takes a whole number"},
      // An empty value, or an option where a value should be, is a slip named as such.
      {"empty X", {"--y", "y.csv", "--x", ""}, {{"y.csv", good_y}}, 2, "--x takes a value, not an empty text"},
      {"empty report", {"--y", "y.csv", "--report="}, {{"y.csv", good_y}}, 2,
       "--report takes a value, not an empty text"},
      {"empty separator", {"--y", "y.csv", "--sep", ""}, {{"y.csv", good_y}}, 2, "--sep takes a value, not an empty text"},
      {"an option as the report", {"--y", "y.csv", "--report", "--force"}, {{"y.csv", good_y}}, 2,
       "--report takes a value, not the option --force"},
      {"an option as the axes", {"--y", "y.csv", "--axes", "--out", "o"}, {{"y.csv", good_y}}, 2,
       "--axes takes a value, not the option --out"},
      {"negative m", {"--data", "d.txt"}, {{"d.txt", "3 2 -1\n1 2\n3 4\n5 1\n"}}, 3,
       "the number of explanatory variables is negative (m = -1)"},
      {"a variable in tiny units", {"--y", "y.csv", "--x", "x.csv"},
       {{"y.csv", good_y}, {"x.csv", "site,e1,e2\ns1,1e-200,1\ns2,3e-200,2\ns3,2e-200,0\ns4,1e-200,4\ns5,5e-200,1\n"}}, 3,
       "the explanatory variable \"e1\" has values too small (about 1e-160 or less): their variance underflows"},
      // Control characters of a name reach the terminal escaped, and a NUL byte does not cut the message.
      {"escape sequence in a name", {"--y", "y.csv"}, {{"y.csv", "\"\",a\nr\x1b[31m,1\nr2,2\nr\x1b[31m,3\n"}}, 2,
       "y.csv: the name \"r\\x1b[31m\" is given twice (lines 2 and 4)"},
      {"escape sequence in an option", {"--y", "y.csv", "--col\x1b[2Jour"}, {{"y.csv", good_y}}, 2,
       "argument was not expected: --col\\x1b[2Jour"},
      {"UTF-16 text", {"--y", "y.csv"}, {{"y.csv", std::string("\xff\xfe\"\0\"\0,\0a\0\n\0r\0,\0\x31\0\n\0", 20)}}, 2,
       "y.csv: the file is not UTF-8 or Latin-1 text (it holds zero bytes: UTF-16?); save it as CSV UTF-8"},
      {"NUL byte in a name", {"--y", "y.csv"}, {{"y.csv", std::string("\"\",a\nq\0b,1\nr2,2\nq\0b,3\n", 22)}}, 2,
       "y.csv: the name \"q\\x00b\" is given twice (lines 2 and 4)"},
      {"no threads", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--threads", "0"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2, "--threads takes a whole number of threads, 1 or more"},
      {"tests without X", {"--y", "y.csv", "--permutations", "9"}, {{"y.csv", good_y}}, 2,
       "the permutation tests need explanatory variables"},
      {"tests of a data file without X", {"--data", "d.txt", "--permutations", "9"},
       {{"d.txt", "3 2 0\n1 2\n3 4\n5 1\n"}}, 2, "the permutation tests need explanatory variables"},
      {"tests of the residuals", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--analysis", "residuals"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2,
       "the permutation tests are of the canonical analysis: --analysis canonical or both"},
      {"tests of the residuals in French",
       {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--analysis", "residuals", "--lang", "fr"},
       {{"y.csv", good_y}, {"x.csv", good_x}}, 2,
       "les tests par permutation portent sur l'analyse canonique: --analysis canonical ou both"},
      {"tests without residual degrees of freedom", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9"},
       {{"y.csv", good_y}, {"x.csv", "site,e1,e2,e3,e4\ns1,1,0,3,1\ns2,2,5,1,0\ns3,0,1,4,2\ns4,3,2,0,5\ns5,1,4,2,3\n"}}, 3,
       "the permutation tests need residual degrees of freedom: n - q - 1 = 0 (5 sites, 4 explanatory variables kept)"},
  };
  // The cases are only data up to here, so a new refusal needs a new entry above and no new code.
  expect_refusals("bad", cases);
}

// More threads than there are cores count as the cores, however many are asked for.
TEST(batch_run, threads_beyond_the_cores_or_any_number_count_as_the_cores) {
  // The second value is beyond 32 bits (2^32 is 4294967296), so reading it into an ordinary int
  // would fail or wrap round. The "no threads" case above holds the other end of the range: 0 is
  // refused.
  for (const char* threads : {"1000", "99999999999"}) {
    const batch_result r = run_batch(std::string("threads_") + threads, {"--y", "y.csv", "--threads", threads, "--out", "out"},
                                     {{"y.csv", good_y}});
    // Success is the whole expectation: a large count is accepted, not refused as out of range.
    EXPECT_EQ(r.status, 0) << threads << ": " << r.err;
  }
}

// The steps share one folder and build on each other: a first run fills it, a second is refused, a
// third is forced, a fourth meets the report of the third. They cannot be reordered or split
// without redoing the setup.
TEST(batch_run, keeps_existing_outputs_unless_forced) {
  const std::map<std::string, std::string> files = {{"y.csv", good_y}, {"x.csv", good_x}};
  const batch_result first = run_batch("force", {"--y", "y.csv", "--x", "x.csv", "--out", "out"}, files);
  ASSERT_EQ(first.status, 0) << first.err;
  // The whole output is compared, so a change of wording, digits or file order shows here. The
  // adjusted value can be checked by hand with n = 5 sites and 2 variables: 1 - (1 - 0.412636) * 4
  // / 2 = -0.174728; a negative value is legitimate for so few sites.
  EXPECT_EQ(first.out,
            "RDA: R2 = 0.412636, adjusted R2 = -0.174728\n"
            "canordo-batch: wrote 7 files in out: eigenvalues.csv, sites.csv, species.csv, biplot.csv, "
            "summary.json, biplot.svg, eigenvalues.svg\n");
  // In alphabetical order, unlike the list the program prints, because the folder listing is
  // compared element by element with this one.
  const std::vector<std::string> written = {"biplot.csv", "biplot.svg", "eigenvalues.csv", "eigenvalues.svg",
                                            "sites.csv", "species.csv", "summary.json"};
  EXPECT_EQ(folder_entries(first.dir + "/out"), written);

  // Again in the same folder: one old file there stops the run before anything is written.
  const std::string folder = first.dir;
  // A marker no run would produce, so that an overwritten table can be told from one left alone.
  write_file(folder + "/out/sites.csv", "old\n");
  // With species.csv gone, a run that wrote some files before noticing the others would bring it
  // back. That is what the count of entries below detects.
  std::system(("rm '" + folder + "/out/species.csv'").c_str());
  // The redirection ends the command, yet options can still be appended after it, as the forced
  // run does: the shell takes words after a redirection as further arguments. The method is cca
  // where the first run was an RDA, so the results of the two runs can be told apart.
  const std::string cmd = "cd '" + folder + "' && '" + build_folder() +
                          "/canordo-batch' --y y.csv --x x.csv --out out --method cca 2> err.txt";
  // std::system returns a wait status, not the exit code; WEXITSTATUS extracts the code, which is
  // that of the program as the last command after the &&.
  int st = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(st), 2);
  // The message names eigenvalues.csv, first in the order of writing, and not the altered
  // sites.csv: any existing output is enough to stop the run.
  EXPECT_NE(read_file(folder + "/err.txt").find("out/eigenvalues.csv already exists; give --force"),
            std::string::npos);
  EXPECT_EQ(read_file(folder + "/out/sites.csv"), "old\n");
  // Six entries, one fewer than the seven first written: species.csv has not come back and no
  // temporary file has been added.
  EXPECT_EQ(folder_entries(folder + "/out").size(), written.size() - 1);

  // With --force every file is replaced, and the report too.
  st = std::system((cmd + " --force -q --report rep.txt").c_str());
  EXPECT_EQ(WEXITSTATUS(st), 0) << read_file(folder + "/err.txt");
  // The full list again: the missing species.csv is written along with the replaced ones, and
  // nothing else is left behind.
  EXPECT_EQ(folder_entries(folder + "/out"), written);
  EXPECT_NE(read_file(folder + "/out/sites.csv"), "old\n");
  // The report path is relative to the working folder, not to --out, so the file lies beside out.
  // The CCA heading shows that it comes from this run.
  EXPECT_NE(read_file(folder + "/rep.txt").find("Canonical correspondence analysis"), std::string::npos);
  // An existing report file stops a run without --force.
  st = std::system(("cd '" + folder + "' && '" + build_folder() +
                    "/canordo-batch' --y y.csv --out out2 --report rep.txt 2> err.txt").c_str());
  // The folder out2 is new, so the tables have no conflict at all: the report alone causes the
  // refusal.
  EXPECT_EQ(WEXITSTATUS(st), 2);
  EXPECT_NE(read_file(folder + "/err.txt").find("rep.txt already exists"), std::string::npos);
  // No table was written to out2 first: the check of the report comes before the writing of any
  // output.
  EXPECT_EQ(folder_entries(folder + "/out2").size(), 0u);
}

// A write that fails part of the way (here a file-size limit of 1 KB, its signal ignored
// so that the write returns the error) replaces nothing and leaves no temporary file.
TEST(batch_run, a_failed_write_leaves_the_folder_as_it_was) {
  // This run has no X and the one below is a CCA with X, so their summaries differ. Without that
  // difference, finding the old summary.json unchanged would prove nothing.
  const batch_result setup = run_batch("efbig", {"--y", "y.csv", "--out", "out", "-q"}, {{"y.csv", good_y}});
  ASSERT_EQ(setup.status, 0) << setup.err;
  const std::string folder = setup.dir;
  const std::string before = read_file(folder + "/out/summary.json");
  // The parentheses keep the limit and the ignored signal inside a subshell, and exec hands both
  // to the program, since limits and ignored signals survive exec. Without the trap, XFSZ would by
  // default kill the process before it could report anything. --force is needed to get past the
  // check for existing files and reach the writing itself.
  const std::string cmd = "cd '" + folder + "' && (ulimit -f 1; trap '' XFSZ; exec '" + build_folder() +
                          "/canordo-batch' --y y.csv --x x.csv --out out --force --method cca) 2> err.txt";
  // Added only now, as the setup run did without it; it has to be in place before the command is
  // started.
  write_file(folder + "/x.csv", good_x);
  // bash is called by name because the unit of ulimit -f depends on the shell: 1024 bytes in bash,
  // 512 in some others. The command is wrapped in double quotes, so it may contain only single
  // quotes inside.
  int st = std::system(("bash -c \"" + cmd + "\"").c_str());
  EXPECT_EQ(WEXITSTATUS(st), 2);
  const std::string err = read_file(folder + "/err.txt");
  // Only the folder is checked, not the file, so the test does not depend on which output is the
  // first to pass the limit.
  EXPECT_NE(err.find("cannot write out/"), std::string::npos) << err;
  // "File too large" is the system's text for the error EFBIG, which shows that the write itself
  // failed and not an earlier step.
  EXPECT_NE(err.find("File too large (no file was replaced)"), std::string::npos) << err;
  EXPECT_EQ(read_file(folder + "/out/summary.json"), before);
  // An exact list, so a temporary file under any name would make the comparison fail.
  EXPECT_EQ(folder_entries(folder + "/out"),
            (std::vector<std::string>{"biplot.csv", "biplot.svg", "eigenvalues.csv", "eigenvalues.svg", "sites.csv",
                                      "species.csv", "summary.json"}));
}

using cells = std::vector<std::vector<std::string>>;

// The settings checked include one that is not given: analysis, whose value both is the default
// when there is an X.
TEST(batch_run, summary_holds_the_tables_numbers_and_the_settings) {
  const batch_result r = run_batch("summary",
                                   {"--y", "y.csv", "--x", "x.csv", "--method", "cca", "--scaling", "2",
                                    "--eigen", "svd", "--out", "out", "-q"},
                                   {{"y.csv", good_y}, {"x.csv", good_x}});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  EXPECT_EQ(j["program"], "canordo-batch");
  EXPECT_FALSE(j["version"].get<std::string>().empty());
  EXPECT_EQ(j["settings"]["method"], "cca");
  EXPECT_EQ(j["settings"]["eigen"], "svd");
  EXPECT_EQ(j["settings"]["scaling"], 2);
  EXPECT_EQ(j["settings"]["analysis"], "both");
  // variables_used equals variables because neither column of X is dropped, which agrees with the
  // empty left_out below.
  EXPECT_EQ(j["counts"], nlohmann::json({{"sites", 5}, {"species", 3}, {"variables", 2}, {"variables_used", 2}}));
  // The order is that of Y. X lists s5 first, so the score rows read below by position are in the
  // order of this list.
  EXPECT_EQ(j["sites"], nlohmann::json({"s1", "s2", "s3", "s4", "s5"}));
  EXPECT_EQ(j["left_out"], nlohmann::json::array());
  // Every number of the CSV tables reads back to the same double from the JSON.
  const cells eig = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
  const cells sites = csv_cells(read_file(r.dir + "/out/sites.csv"));
  const cells species = csv_cells(read_file(r.dir + "/out/species.csv"));
  const auto& canonical = j["analyses"]["canonical"];
  const auto& residual = j["analyses"]["residual"];
  // The numbers of axes are taken from the JSON and then used to find the columns in the CSV
  // tables, so the test assumes no fixed number of axes.
  const int nc = static_cast<int>(canonical["eigenvalues"].size());
  const int nr = static_cast<int>(residual["eigenvalues"].size());
  // One header row, then the canonical axes, then the residual ones. This must stop the test on
  // failure, since the loop below indexes the table by these counts.
  ASSERT_EQ(static_cast<int>(eig.size()), 1 + nc + nr);
  // a runs down the table and k within one analysis. With nc = 2, a = 3 is the residual axis k =
  // 1, found in table row 4 because row 0 is the header.
  for (int a = 0; a < nc + nr; ++a) {
    const auto& x = a < nc ? canonical : residual;
    const int k = a < nc ? a : a - nc;
    // Exact equality of doubles is intended: both files must carry enough digits to give back the
    // same value. A tolerance here would hide a table printed with fewer digits.
    EXPECT_EQ(x["eigenvalues"][k].get<double>(), std::strtod(eig[a + 1][2].c_str(), nullptr));
    EXPECT_EQ(x["proportion"][k].get<double>(), std::strtod(eig[a + 1][3].c_str(), nullptr));
  }
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < nc; ++k) {
      // After the name in column 0 come the nc columns of one kind of site score, then the nc of
      // the other. With nc = 2, sites_wa is in columns 1 and 2 and sites_lc in columns 3 and 4.
      EXPECT_EQ(canonical["sites_wa"][i][k].get<double>(), std::strtod(sites[i + 1][1 + k].c_str(), nullptr));
      EXPECT_EQ(canonical["sites_lc"][i][k].get<double>(), std::strtod(sites[i + 1][1 + nc + k].c_str(), nullptr));
    }
  // The species table has the canonical axes first, so the residual ones start at column 1 + nc.
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < nr; ++k)
      EXPECT_EQ(residual["species"][s][k].get<double>(), std::strtod(species[s + 1][1 + nc + k].c_str(), nullptr));
  // The canonical and residual eigenvalues add up to the total inertia.
  double sum = 0;
  for (int a = 1; a <= nc + nr; ++a) sum += std::strtod(eig[a][2].c_str(), nullptr);
  // A tolerance is right here, unlike above, because the sum adds its own rounding to values that
  // are each exact.
  EXPECT_NEAR(sum, j["total_inertia"].get<double>(), 1e-12);
  EXPECT_EQ(j["row_weights"].size(), 5u);
}

// The two routes give axes of opposite signs where their solvers do; with --orient every
// score has the same sign on both, and the tables agree to rounding.
TEST(batch_run, orient_gives_both_routes_the_same_signs) {
  const std::string ex = source_folder() + "/examples/";
  for (const char* method : {"rda", "cca"}) {
    std::map<std::string, cells> tables[2];
    const char* routes[] = {"householder", "svd"};
    for (int r = 0; r < 2; ++r) {
      // The label does not contain the method, so the cca pass reuses those of the rda pass. With
      // no --force, this relies on run_batch not leaving the earlier out folder in place, or the
      // second pass would be refused.
      const batch_result b = run_batch(std::string("orient_") + routes[r],
                                       {"--y", ex + "dunes-species.csv", "--x", ex + "dunes-env.csv", "--method",
                                        method, "--eigen", routes[r], "--orient", "--out", "out", "-q"},
                                       {});
      ASSERT_EQ(b.status, 0) << b.err;
      for (const char* f : {"sites.csv", "species.csv", "biplot.csv"})
        tables[r][f] = csv_cells(read_file(b.dir + "/out/" + f));
    }
    for (const auto& [name, a] : tables[0]) {
      const cells& b = tables[1][name];
      // The loops below take their bounds from the first table and index the second with them, so
      // tables of different lengths must stop the test here.
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 1; i < a.size(); ++i)
        for (std::size_t k = 1; k < a[i].size(); ++k) {
          double x = std::strtod(a[i][k].c_str(), nullptr), y = std::strtod(b[i][k].c_str(), nullptr);
          // A flipped axis would put a score v at a distance of 2|v| from its counterpart, so a
          // wrong sign shows for any score above 5e-10 in size. The message names the method, the
          // file, the axis and the row.
          EXPECT_NEAR(x, y, 1e-9) << method << " " << name << " " << a[0][k] << " " << a[i][0];
        }
    }
    // And on every axis the species score of largest magnitude is positive.
    const cells& sp = tables[0]["species.csv"];
    // The householder tables are enough: those of svd have just been found equal to within 1e-9.
    for (std::size_t k = 1; k < sp[0].size(); ++k) {
      double largest = 0;
      for (std::size_t i = 1; i < sp.size(); ++i) {
        double v = std::strtod(sp[i][k].c_str(), nullptr);
        // Sizes are compared but the signed value is kept. Scores of 0.4, -0.9 and 0.7 leave -0.9,
        // and the check below fails although the largest plain value is 0.7.
        if (std::fabs(v) > std::fabs(largest)) largest = v;
      }
      EXPECT_GT(largest, 0) << method << " " << sp[0][k];
    }
  }
}

}  // namespace

namespace {

// The last cumulative proportion of a PCA is 1, not 1.0000000000000002 as the division of
// the sum of the eigenvalues by the total gives it, in the table and in the summary.
TEST(batch_run, no_proportion_exceeds_one) {
  const batch_result r = run_batch(
      "proportion", {"--y", "y.csv", "--out", "out", "-q"},
      {{"y.csv", "\"\",sp0,sp1,sp2,sp3,sp4\ns0,2,11,0,0.1,1\ns1,2,0,7,0.3,11\ns2,0.1,0,0.1,0,7\n"
                 "s3,0.3,7,0.1,0.1,0.3\ns4,0,3,3,11,5\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
  // A header and four axes: centring the columns of five sites leaves at most 5 - 1 = 4
  // dimensions, though there are five species.
  ASSERT_EQ(rows.size(), 5u);
  // The cell is compared as text, so 1.0000000000000002 or 0.9999999999999999 would both fail.
  EXPECT_EQ(rows[4][4], "1");
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  // The bound is checked on every axis of each analysis, without a tolerance, since an excess of
  // one rounding step is exactly what must not appear.
  for (const auto& [name, analysis] : summary["analyses"].items())
    for (const char* key : {"proportion", "cumulative"})
      for (double v : analysis[key]) EXPECT_LE(v, 1.0) << name << " " << key;
  // The bound alone would accept a last value just under 1; this one requires exactly 1.
  EXPECT_EQ(summary["analyses"]["unconstrained"]["cumulative"].back().get<double>(), 1.0);
}

}  // namespace

namespace {

// A variable left out as collinear takes its axis with it: the canonical axes are as many
// as the variables kept, however large the responses (a rounding-noise eigenvalue is no
// axis), and equal those of the run without the variable.
TEST(batch_run, canonical_axes_are_bounded_by_the_variables_kept) {
  // Three responses, then two explanatory variables. The responses are in the millions, so their
  // squares are around 1e13 and the rounding left by a double can reach about 1e-3: noise that a
  // fixed small threshold would take for a real eigenvalue.
  const std::string rows[] = {"4900000 2300000 8000000 3 0", "1900000 3900000 2900000 9 5",
                              "7800000 3100000 9200000 5 9", "2400000 2000000 9400000 7 2",
                              "8000000 7000000 2500000 9 7", "8700000 4900000 6100000 9 2"};
  // Row by row, 3 + 0 = 3, 9 + 5 = 14, 5 + 9 = 14 and so on. The sums are exact as written, but
  // the second variable has mean 25/6, which a double cannot hold exactly, so the centred columns
  // are collinear only to rounding. Changing a row above means changing its sum here.
  const std::string thirds[] = {"3", "14", "14", "9", "16", "11"};  // the sum of the first two
  // The first line of a data file gives the numbers of sites, responses and explanatory variables;
  // only the last differs between the two files.
  std::string with = "6 3 3\n", without = "6 3 2\n";
  for (int i = 0; i < 6; ++i) with += rows[i] + " " + thirds[i] + "\n", without += rows[i] + "\n";
  // Both files are put in the folder now, so that the second command can run there with its own
  // --out and needs no --force.
  const batch_result a = run_batch("kept_axes", {"--data", "with.txt", "--out", "with", "-q"},
                                   {{"with.txt", with}, {"without.txt", without}});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string cmd = "cd '" + a.dir + "' && '" + build_folder() + "/canordo-batch' --data without.txt --out without -q";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto table = csv_cells(read_file(a.dir + "/with/eigenvalues.csv"));
  int canonical = 0;
  // The first column names the analysis of each axis; the comparison adds 1 for a canonical row
  // and 0 for any other, the header included.
  for (const auto& row : table) canonical += row[0] == "canonical";
  // With three responses and three variables given, three axes would seem possible; two variables
  // are kept, so two is the limit.
  EXPECT_EQ(canonical, 2);
  // The files are compared as text, to the last digit: the dropped variable must leave no trace in
  // the numbers, not even in their rounding.
  EXPECT_EQ(read_file(a.dir + "/with/eigenvalues.csv"), read_file(a.dir + "/without/eigenvalues.csv"));
}

}  // namespace

namespace {

// --help names every file a run can write in --out, and when: two runs that write them
// all between them (one with tests and a factor, one with a selection) leave none that the
// help does not name, in English or in French, both in the same order.
TEST(batch_run, the_help_names_every_output_file) {
  // The column f holds letters, so it is read as a factor. Its two levels add one variable to e1
  // and e2, which leaves 5 - 3 - 1 = 1 degree of freedom, the least with which the tests can run.
  const std::string x = "site,e1,e2,f\ns5,1.5,2,a\ns4,2,7,b\ns3,3.5,1,a\ns2,1,0,b\ns1,0.5,4,a\n";
  const batch_result run = run_batch("help_outputs", {"--y", "y.csv", "--x", "x.csv", "--permutations", "9", "--out", "a", "-q"},
                                     {{"y.csv", good_y}, {"x.csv", x}});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string cmd = "cd '" + run.dir + "' && '" + build_folder() +
                          "/canordo-batch' --y y.csv --x x.csv --permutations 9 --select forward --out b -q";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // A set, because the two runs write many files of the same name and each has to be looked up
  // once.
  std::set<std::string> written;
  for (const char* folder : {"/a", "/b"})
    for (const std::string& name : folder_entries(run.dir + folder)) written.insert(name);
  // A new output file written by these runs makes this count fail, a reminder that the help texts
  // in both languages have to name it too.
  EXPECT_EQ(written.size(), 11u);
  std::vector<std::string> orders;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--help", "--lang", "fr"}}) {
    const batch_result help = run_batch("help_outputs_text", args, {});
    ASSERT_EQ(help.status, 0) << args.back();
    std::string text = help.out;
    // The help wraps its lines, so a name may follow a line break instead of a blank. Turning
    // breaks into blanks lets one search pattern find it in both places.
    for (char& c : text)
      if (c == '\n') c = ' ';
    // Keyed by position, so that walking the map gives the names in the order of the help and not
    // in that of the set.
    std::map<std::size_t, std::string> at;
    for (const std::string& name : written) {
      // A name in the list is followed by a comma, a semicolon, a blank or the final stop.
      std::size_t k = text.find(" " + name);
      while (k != std::string::npos && std::string(",; .").find(text[k + 1 + name.size()]) == std::string::npos)
        k = text.find(" " + name, k + 1);
      EXPECT_NE(k, std::string::npos) << name << " " << args.back();
      // A name not found has already been reported; it lands under the largest key and so comes
      // last.
      at[k] = name;
    }
    std::string order;
    for (const auto& [k, name] : at) order += name + " ";
    orders.push_back(order);
  }
  // The positions differ between the languages, so only the sequence of names is compared.
  EXPECT_EQ(orders[0], orders[1]);
}

// The help is in the language of --lang, wherever it stands and however it is written:
// each option's line, group, the usage line and the footer in French (plain ASCII like the
// messages, with none of the English words of the descriptions), the English help the
// same without --lang and with --lang en.
TEST(batch_run, the_help_is_in_the_language_of_lang) {
  const batch_result en = run_batch("help_en", {"--help"}, {});
  ASSERT_EQ(en.status, 0);
  // The whole text is compared, which also checks that -h and --help print the same thing.
  EXPECT_EQ(run_batch("help_en_given", {"--lang", "en", "-h"}, {}).out, en.out);
  const batch_result fr = run_batch("help_fr", {"--help", "--lang", "fr"}, {});
  ASSERT_EQ(fr.status, 0);
  EXPECT_EQ(run_batch("help_fr_first", {"--lang", "fr", "--help"}, {}).out, fr.out);
  EXPECT_EQ(run_batch("help_fr_equals", {"--lang=fr", "-h"}, {}).out, fr.out);

  // Pairs of the same passage in both languages, with exact spacing and line breaks, so a change
  // of layout fails here as well as a change of wording. They cover the description, the usage
  // line, group titles, option lines and the footer.
  const struct {
    const char* fr;
    const char* en;
  } texts[] = {
      {"Ordination lineaire (ACP, ACR, AFC, ACC) d'une table", "Linear ordination (PCA, RDA, CA, CCA) of a species table"},
      {"Utilisation: canordo-batch [options] (--data FILE", "Usage: canordo-batch [options] (--data FILE"},
      {"  -h,--help                     afficher cette aide", "  -h,--help                     Print this help"},
      {"\nEntree:\n  --data FILE Exclut: --y --x   fichier de donnees", "\nInput:\n  --data FILE Excludes: --y --x data file"},
      {"  --x X.csv Demande: --y Exclut: --data\n                                table explicative X",
       "  --x X.csv Needs: --y Excludes: --data\n                                explanatory table X"},
      {"  --scaling INT:{1,2}=1         1: distances entre sites (ACR)", "  --scaling INT:{1,2}=1         1: distances among sites (RDA)"},
      {"  --seed S=1                    graine des permutations", "  --seed S=1                    seed of the permutations"},
      {"\nTests par permutation (ACR ou ACC avec des variables explicatives):\n",
       "\nPermutation tests (RDA or CCA with explanatory variables):\n"},
      {"  --threads T                   fils d'execution", "  --threads T                   threads of the tests"},
      {"\nFichiers ecrits dans --out: eigenvalues.csv, sites.csv", "\nOutputs in --out: eigenvalues.csv, sites.csv"},
      {"\nCode de sortie: 0 termine; 1 interrompu;", "\nExit status: 0 done; 1 interrupted;"},
  };
  // Each passage must be present in its own language and absent from the other, which catches a
  // help that prints both or falls back to English for one part.
  for (const auto& t : texts) {
    EXPECT_NE(fr.out.find(t.fr), std::string::npos) << t.fr;
    EXPECT_EQ(fr.out.find(t.en), std::string::npos) << t.en;
    EXPECT_NE(en.out.find(t.en), std::string::npos) << t.en;
    EXPECT_EQ(en.out.find(t.fr), std::string::npos) << t.fr;
  }
  // The loop variable is unsigned on purpose: where char is signed, the bytes of an accented
  // letter are negative and would pass the test.
  for (unsigned char c : fr.out) EXPECT_LT(c, 0x80);
  // Matched as whole words and with their case, so "or" inside "ordination" does not count. A word
  // that is also French, or part of an option name, cannot be added here.
  const std::set<std::string> english = {"the", "of", "and", "or", "with", "to", "is", "from",
                                         "for", "that", "without", "each", "every", "files", "Print", "Display",
                                         "Needs", "Excludes", "Usage", "Input", "Analysis", "Output"};
  std::string word;
  // The added line break closes the last word, which would otherwise not be looked up if the text
  // ended in a letter.
  for (char c : fr.out + "\n") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
      continue;
    }
    // Reached at every character that is not a letter, so "d'une" is checked as "d" and "une". Two
    // such characters in a row give an empty word, which is not in the set and passes.
    EXPECT_EQ(english.count(word), 0u) << word;
    word.clear();
  }
}

}  // namespace
