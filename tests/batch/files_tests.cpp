// What canordo-batch does with files, under slips and attack: a target that is an input,
// another target, a folder, a link or a device is refused before anything is computed,
// and every file is left as it was; a device is written in place; two runs on one folder
// never mix their files; a signal or a failed write leaves nothing behind; what a killed
// run left is removed by the next one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

const std::string good_y = "\"\",\"sp1\",\"sp2\",\"sp3\"\ns1,1,4,0\ns2,3,1,2\ns3,0,2,5\ns4,2,2,2\ns5,6,0,1\n";
const std::string good_x = "site,e1,e2\ns5,1.5,2\ns4,2,7\ns3,3.5,1\ns2,1,0\ns1,0.5,4\n";
// e3 = e1 + e2: left out as collinear.
const std::string collinear_x = "site,e1,e2,e3\ns5,1.5,2,3.5\ns4,2,7,9\ns3,3.5,1,4.5\ns2,1,0,1\ns1,0.5,4,4.5\n";
const std::vector<std::string> tables = {"biplot.csv", "biplot.svg", "eigenvalues.csv", "eigenvalues.svg",
                                         "sites.csv", "species.csv", "summary.json"};
// The same tables as the console's data file, e3 = e1 + e2 among the variables X1..X3.
const std::string collinear_data =
    "5 3 3\n1 4 0 0.5 4 4.5\n3 1 2 1 0 1\n0 2 5 3.5 1 4.5\n2 2 2 2 7 9\n6 0 1 1.5 2 3.5\n";

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string batch() { return build_folder() + "/canordo-batch"; }

// A scratch folder with the two tables and a file outside any output folder.
std::string fresh_folder(const std::string& tag) {
  const std::string dir = scratch_path("files_" + tag);
  std::system(("rm -rf " + quoted(dir) + " && mkdir -p " + quoted(dir + "/outside")).c_str());
  write_file(dir + "/y.csv", good_y);
  write_file(dir + "/x.csv", good_x);
  write_file(dir + "/x3.csv", collinear_x);
  write_file(dir + "/d3.txt", collinear_data);
  write_file(dir + "/outside/precious.txt", "the user's own file\n");
  return dir;
}

// Every entry under dir, by path: a file's bytes, a link's target, or its kind.
void snapshot_into(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == ".stdout" || name == ".stderr") continue;
    const std::string path = dir + "/" + name, key = prefix + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t k = ::readlink(path.c_str(), target, sizeof target);
      out[key] = "link to " + std::string(target, k > 0 ? static_cast<std::size_t>(k) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      out[key] = "folder";
      snapshot_into(path, key + "/", out);
    } else if (S_ISREG(st.st_mode)) {
      // The tests' seconds vary from run to run.
      const bool tests = name == "tests.csv", summary = name == "summary.json";
      out[key] = tests ? without_seconds(read_file(path)) : summary ? summary_without_seconds(read_file(path)) : read_file(path);
    } else {
      out[key] = "special";
    }
  }
  ::closedir(d);
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  snapshot_into(dir, "", out);
  return out;
}

struct outcome {
  int status = -1;
  std::string out, err;
};

// Runs canordo-batch in dir through the shell (args are shell words), standard output
// and error into files outside the snapshot.
outcome run_in(const std::string& dir, const std::string& args, const std::string& before = "") {
  const std::string cmd = "cd " + quoted(dir) + " && " + before + " timeout -s KILL 60 " + quoted(batch()) + " " +
                          args + " > .stdout 2> .stderr < /dev/null";
  const int st = std::system(("bash -c " + quoted(cmd)).c_str());
  outcome r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_file(dir + "/.stdout");
  r.err = read_file(dir + "/.stderr");
  return r;
}

void shell(const std::string& dir, const std::string& command) {
  const std::string cmd = "cd " + quoted(dir) + " && B=" + quoted(batch()) + " && " + command;
  ASSERT_EQ(std::system(("bash -c " + quoted(cmd)).c_str()), 0) << command;
}

TEST(batch_files, targets_that_are_inputs_others_folders_or_links_are_refused_leaving_every_file) {
  const std::string earlier = "\"$B\" --y y.csv --out out -q";  // an earlier run's outputs in out
  const struct {
    const char* what;
    std::string setup;  // shell commands in the folder
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"report names an output", earlier, "--y y.csv --out out --force --report out/sites.csv", 3,
       "--report out/sites.csv is the output file out/sites.csv (nothing was written)"},
      {"report names the picture another way", earlier, "--y y.csv --out out --force --report ./out/../out/biplot.svg",
       3, "--report ./out/../out/biplot.svg is the output file out/biplot.svg"},
      {"report names summary.json of a new folder", "", "--y y.csv --out new --report new/summary.json", 3,
       "--report new/summary.json is the output file new/summary.json (nothing was written)"},
      {"report is the lock file", "mkdir out", "--y y.csv --out out --report out/.canordo-batch.lock --force", 3,
       "--report out/.canordo-batch.lock is the lock file of the output folder"},
      {"report is the Y table", "", "--y y.csv --out out --report y.csv --force", 3,
       "y.csv is the input file y.csv: it is not replaced (nothing was written)"},
      {"report is a hard link of the X table", "ln x.csv r.txt", "--y y.csv --x x.csv --out out --report r.txt --force",
       3, "r.txt is the input file x.csv"},
      {"an input among the outputs", earlier + " && cp y.csv out/sites.csv", "--y out/sites.csv --out out --force", 3,
       "out/sites.csv is the input file out/sites.csv"},
      {"a link planted as an output", "mkdir out && ln -s ../outside/precious.txt out/sites.csv",
       "--y y.csv --out out --force", 3, "out/sites.csv is not a regular file (a folder, a link or a device)"},
      {"a folder in place of an output", earlier + " && rm out/species.csv && mkdir out/species.csv",
       "--y y.csv --x x.csv --method cca --out out --force", 3, "out/species.csv is not a regular file"},
      {"report is a link to a file", "ln -s outside/precious.txt r.txt", "--y y.csv --out out --report r.txt --force", 3,
       "r.txt is not a regular file"},
      {"report in a missing folder", "", "--y y.csv --out out --report no/such/r.txt", 2,
       "cannot write no/such/r.txt: No such file or directory (nothing was written)"},
      {"a link planted as the lock file", "mkdir out && ln -s ../outside/precious.txt out/.canordo-batch.lock",
       "--y y.csv --out out", 2, "cannot lock the folder out: Too many levels of symbolic links"},
      // Checked before the hundred million permutations (the run would not end in a minute).
      {"axes beyond the analyses with tests", "", "--y y.csv --x x.csv --out out --permutations 100000000 --axes 1,999",
       2, "--axes 1,999: the analyses have only 4 axes"},
      {"an output is a hard link of another", earlier + " && rm out/species.csv && ln out/sites.csv out/species.csv",
       "--y y.csv --out out --force", 3, "out/sites.csv and out/species.csv are the same file"},
  };
  for (const auto& c : cases) {
    const std::string dir = fresh_folder("refused");
    if (!c.setup.empty()) shell(dir, c.setup);
    const auto before = snapshot(dir);
    const outcome r = run_in(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(snapshot(dir), before) << c.what;
  }
}

TEST(batch_files, a_device_or_a_pipe_as_report_is_written_in_place) {
  const std::string dir = fresh_folder("in_place");
  const outcome regular = run_in(dir, "--y y.csv --out a --report rep.txt -q");
  ASSERT_EQ(regular.status, 0) << regular.err;

  const outcome null = run_in(dir, "--y y.csv --out b --report /dev/null --force -q");
  EXPECT_EQ(null.status, 0) << null.err;
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A named pipe gets the report, the same bytes as the file, and stays a pipe.
  ASSERT_EQ(::mkfifo((dir + "/r.fifo").c_str(), 0666), 0);
  const outcome pipe = run_in(dir, "--y y.csv --out c --report r.fifo -q", "(cat r.fifo > got.txt &) &&");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  for (int k = 0; k < 100 && read_file(dir + "/got.txt").size() < read_file(dir + "/rep.txt").size(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_file(dir + "/got.txt"), read_file(dir + "/rep.txt"));
  ASSERT_EQ(::lstat((dir + "/r.fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  for (const char* out : {"a", "b", "c"}) EXPECT_EQ(folder_entries(dir + "/" + out), tables) << out;

  // A full device fails before any file is replaced: the earlier files are kept.
  const auto before = snapshot(dir);
  const outcome full = run_in(dir, "--y y.csv --x x.csv --out a --report /dev/full --force -q");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "canordo-batch: cannot write /dev/full: No space left on device (no file was replaced)\n");
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_EQ(folder_entries(dir + "/b"), folder_entries(dir + "/a"));
}

// Collinear explanatory variables: the report is written as the console writes it after
// go, naming the variables left out, and the screen says nothing of the pause. From CSV
// tables the later of the columns is left out before the analysis, as vegan does, and the
// report is that of the tables without it.
TEST(batch_files, report_with_collinear_variables_names_those_left_out) {
  const std::string dir = fresh_folder("collinear");
  const outcome r = run_in(dir, "--data d3.txt --out out --report rep.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("canordo-batch: wrote 7 files in out: eigenvalues.csv, sites.csv, species.csv, biplot.csv, "
                       "summary.json, biplot.svg, eigenvalues.svg, and the report rep.txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "canordo-batch: explanatory variables left out as linear combinations of the others: X2\n");
  const std::string report = read_file(dir + "/rep.txt");
  EXPECT_NE(report.find(" Explanatory variables left out of the regression (X no.):\n    2\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Canonical redundancy analysis"), std::string::npos);
  EXPECT_EQ(report.find("Singular"), std::string::npos);

  const outcome c = run_in(dir, "--y y.csv --x x3.csv --out out2 --report rep2.txt");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "canordo-batch: explanatory variables left out as constant or linear combinations of the ones "
                   "before them: e3\n");
  const std::string report2 = read_file(dir + "/rep2.txt");
  EXPECT_NE(report2.find("     2 explanatory variables (matrix X)"), std::string::npos) << report2;
  EXPECT_NE(report2.find("Canonical redundancy analysis"), std::string::npos);
}

// The report is written from the analysis the tables come from, under any path: one of
// 200 characters (far beyond the console's 79) gets the same bytes as a short one, and so
// do --orient and --scores vegan, which turn and rescale the tables' scores, not the
// report's.
TEST(batch_files, the_report_takes_a_long_path_and_the_console_scores) {
  const std::string dir = fresh_folder("report_path");
  const outcome plain = run_in(dir, "--y y.csv --x x.csv --out a --report rep.txt -q");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string folder(100, 'f'), path = folder + "/" + std::string(95, 'r') + ".txt";
  ASSERT_EQ(path.size(), 200u);
  const outcome longer = run_in(dir, "--y y.csv --x x.csv --out b --report " + path + " -q", "mkdir " + folder + " &&");
  ASSERT_EQ(longer.status, 0) << longer.err;
  EXPECT_EQ(read_file(dir + "/" + path), read_file(dir + "/rep.txt"));
  EXPECT_EQ(folder_entries(dir + "/" + folder), std::vector<std::string>{std::string(95, 'r') + ".txt"});

  const outcome turned = run_in(dir, "--y y.csv --x x.csv --out c --report rep2.txt --orient --scores vegan -q");
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_NE(read_file(dir + "/c/sites.csv"), read_file(dir + "/a/sites.csv"));
  EXPECT_EQ(read_file(dir + "/rep2.txt"), read_file(dir + "/rep.txt"));
}

// A report that cannot be written says so in the program's words, and a run that fails
// removes the output folder it made.
TEST(batch_files, a_failed_report_says_why_and_removes_the_new_folder) {
  const std::string dir = fresh_folder("report_fails");
  const auto before = snapshot(dir);
  const outcome r = run_in(dir, "--y y.csv --out new/deeper --report rep.txt", "ulimit -f 1; trap '' XFSZ;");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "canordo-batch: cannot write rep.txt: File too large (no file was replaced)\n");
  EXPECT_EQ(snapshot(dir), before);
}

// What a killed run leaves (its temporary files, its lock file) is removed by the next
// run in the folder; the files of a process still running are left alone.
TEST(batch_files, the_next_run_removes_what_a_killed_run_left) {
  const std::string dir = fresh_folder("stale");
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  shell(dir, "mkdir out");
  const std::string stale = ".cb" + std::to_string(dead) + "-0-1f.tmp";
  const std::string alive = ".cb" + std::to_string(::getpid()) + "-0-2e.tmp";
  write_file(dir + "/out/" + stale, std::string(100000, 'x'));
  write_file(dir + "/out/" + alive, "another run's\n");
  write_file(dir + "/out/.canordo-batch.lock", std::to_string(dead) + "\n");
  write_file(dir + "/" + stale, "beside the report\n");
  const outcome r = run_in(dir, "--y y.csv --out out --report rep.txt -q");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = tables;
  expected.insert(expected.begin(), alive);
  EXPECT_EQ(folder_entries(dir + "/out"), expected);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{".stderr", ".stdout", "d3.txt", "out", "outside", "rep.txt", "x.csv",
                                                            "x3.csv", "y.csv"}));
}

// Links planted at the names the temporary files had (.cb<pid>-<k>.tmp) are not followed.
TEST(batch_files, planted_links_at_temporary_names_are_not_followed) {
  const std::string dir = fresh_folder("planted");
  const outcome r = run_in(dir, "--y y.csv --out out --report rep.txt -q",
                           "mkdir out && for k in $(seq 0 20); do ln -s ../outside/precious.txt out/.cb$$-$k.tmp; "
                           "ln -s outside/precious.txt .cb$$-$k.tmp; done && exec");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/outside/precious.txt"), "the user's own file\n");
  EXPECT_EQ(folder_entries(dir + "/outside"), std::vector<std::string>{"precious.txt"});
  EXPECT_NE(read_file(dir + "/rep.txt").find("Principal component analysis"), std::string::npos);
}

pid_t spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& tag) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int out = ::open((".out" + tag).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open((".err" + tag).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, 1), ::dup2(err, 2);
    std::vector<char*> argv;
    const std::string program = batch();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Every ending signal that can be caught, while the files are being written (a report
// of some megabytes): status 1, and the temporary files, the lock file and the new
// output folder gone.
TEST(batch_files, every_ending_signal_leaves_nothing_behind) {
  std::string y = "\"\"", x = "site,e1,e2,e3\n";
  for (int j = 0; j < 150; ++j) y += ",sp" + std::to_string(j);
  y += "\n";
  unsigned state = 1;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16 & 7; };
  for (int i = 0; i < 3000; ++i) {
    y += "s" + std::to_string(i);
    for (int j = 0; j < 150; ++j) y += "," + std::to_string(next());
    y += "\n";
    x += "s" + std::to_string(i) + "," + std::to_string(next()) + "," + std::to_string(next()) + "," +
         std::to_string(next()) + "\n";
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
    const std::string dir = fresh_folder("signal");
    write_file(dir + "/big_y.csv", y);
    write_file(dir + "/big_x.csv", x);
    const pid_t pid =
        spawn(dir, {"--y", "big_y.csv", "--x", "big_x.csv", "--out", "out", "--report", "rep.txt", "-q"}, "");
    // Sent once the report's temporary file is there.
    bool seen = false;
    for (int k = 0; k < 20000 && !seen; ++k) {
      for (const std::string& e : folder_entries(dir)) seen = seen || e.rfind(".cb", 0) == 0;
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(seen) << strsignal(sig);
    ::kill(pid, sig);
    EXPECT_EQ(wait_status(pid), 1) << strsignal(sig) << ": " << read_file(dir + "/.err");
    EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{".err", ".out", "big_x.csv", "big_y.csv", "d3.txt", "outside",
                                                             "x.csv", "x3.csv", "y.csv"}))
        << strsignal(sig);
  }
}

// Two runs at once on one folder, an RDA and a CCA, without --force: exactly one
// succeeds, the other is refused (the folder in use, or its files there), and the folder
// holds the files of the one that succeeded, all of them.
TEST(batch_files, two_runs_on_one_folder_never_mix_their_files) {
  const std::string dir = fresh_folder("pairs");
  const std::vector<std::string> rda = {"--y", "y.csv", "--x", "x.csv", "-q", "--permutations", "99"};
  std::vector<std::string> cca = rda;
  cca.insert(cca.end(), {"--method", "cca"});
  std::map<std::string, std::string> reference[2];
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args = k == 0 ? rda : cca;
    args.insert(args.end(), {"--out", "ref" + std::to_string(k)});
    ASSERT_EQ(wait_status(spawn(dir, args, "")), 0) << read_file(dir + "/.err");
    reference[k] = snapshot(dir + "/ref" + std::to_string(k));
  }
  int refused_in_use = 0;
  for (int pair = 0; pair < 50; ++pair) {
    const std::string out = "pair" + std::to_string(pair);
    std::vector<std::string> a = rda, b = cca;
    a.insert(a.end(), {"--out", out});
    b.insert(b.end(), {"--out", out});
    const pid_t pa = spawn(dir, a, "a"), pb = spawn(dir, b, "b");
    const int sa = wait_status(pa), sb = wait_status(pb);
    ASSERT_TRUE((sa == 0) != (sb == 0)) << "pair " << pair << ": " << sa << " " << sb << read_file(dir + "/.erra")
                                        << read_file(dir + "/.errb");
    const int loser = sa == 0 ? sb : sa;
    const std::string err = read_file(dir + (sa == 0 ? "/.errb" : "/.erra"));
    EXPECT_TRUE(loser == 3 || loser == 2) << err;
    if (loser == 3) {
      EXPECT_NE(err.find("the folder " + out + " is in use by another run of canordo-batch"), std::string::npos) << err;
      ++refused_in_use;
    } else {
      EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    }
    EXPECT_EQ(snapshot(dir + "/" + out), reference[sa == 0 ? 0 : 1]) << "pair " << pair;
  }
  RecordProperty("refused_in_use", refused_in_use);
}

}  // namespace

namespace {

// A full standard output is a failed write (status 2), the files being written; a thread
// count beyond the cores is capped, with the same results.
TEST(batch_files, a_full_screen_fails_and_threads_are_capped) {
  const std::string dir = fresh_folder("screen");
  const std::string cmd = "cd " + quoted(dir) + " && " + quoted(batch()) + " --y y.csv --out out > /dev/full 2> err.txt";
  const int st = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(st), 2);
  EXPECT_EQ(read_file(dir + "/err.txt"), "canordo-batch: cannot write the standard output: No space left on device\n");
  EXPECT_EQ(folder_entries(dir + "/out"), tables);

  const outcome one = run_in(dir, "--y y.csv --x x.csv --out one --permutations 199 --threads 1 -q");
  const outcome many = run_in(dir, "--y y.csv --x x.csv --out many --permutations 199 --threads 100000 -q");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(without_seconds(read_file(dir + "/many/tests.csv")), without_seconds(read_file(dir + "/one/tests.csv")));
}

}  // namespace

namespace {

// Under a limit on the user's processes, the threads that cannot be started are done
// without (the run goes on with one), saying so, with the same results. The limit binds only another user than
// root: the test needs root, to run the program as nobody.
TEST(batch_files, threads_that_cannot_be_started_are_done_without) {
  if (::geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv, to run as another user under a process limit";
  const std::string dir = fresh_folder("nproc");
  ::chmod(dir.c_str(), 0777);
  const outcome one = run_in(dir, "--y y.csv --x x.csv --out one --permutations 999 --threads 1 -q");
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string cmd = "cd " + quoted(dir) + " && setpriv --reuid=65534 --regid=65534 --clear-groups bash -c " +
                          quoted("ulimit -u 4; exec " + quoted(batch()) +
                                 " --y y.csv --x x.csv --out limited --permutations 999 --threads 8 -q 2> err.txt");
  const int st = std::system(cmd.c_str());
  if (WEXITSTATUS(st) == 126 || WEXITSTATUS(st) == 127) GTEST_SKIP() << "the build folder is not open to nobody";
  EXPECT_EQ(WEXITSTATUS(st), 0) << read_file(dir + "/err.txt");
  if (std::thread::hardware_concurrency() >= 4) {  // else the few threads asked for fit under the limit
    EXPECT_NE(read_file(dir + "/err.txt")
                  .find(" threads (Resource temporarily unavailable): the computation goes on with one thread\n"),
              std::string::npos)
        << read_file(dir + "/err.txt");
  }
  EXPECT_EQ(without_seconds(read_file(dir + "/limited/tests.csv")), without_seconds(read_file(dir + "/one/tests.csv")));
}

}  // namespace

namespace {

// With --force, the files of an earlier run that this one does not write (its tests, its
// picture) are removed, so that the folder holds one run's files only, and it says so.
TEST(batch_files, forced_runs_remove_the_old_files_they_do_not_write) {
  const std::string dir = fresh_folder("old_files");
  write_file(dir + "/one.csv", "\"\",a\ns1,1\ns2,3\ns3,2\n");  // one axis: no picture
  ASSERT_EQ(run_in(dir, "--y y.csv --x x.csv --out out --permutations 99 -q").status, 0);
  const outcome r = run_in(dir, "--y one.csv --out out --force");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "canordo-batch: wrote 6 files in out: eigenvalues.csv, sites.csv, species.csv, biplot.csv, "
            "summary.json, eigenvalues.svg; removed the old tests.csv, tests.svg, biplot.svg of another run\n");
  EXPECT_EQ(folder_entries(dir + "/out"), (std::vector<std::string>{"biplot.csv", "eigenvalues.csv", "eigenvalues.svg",
                                                                    "sites.csv", "species.csv", "summary.json"}));
}

}  // namespace
