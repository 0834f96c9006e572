// Slips and faults around the files of a run, through the built program: each case
// ends with its message and status, and every file of the run's folder holds afterwards
// exactly what it should (none created, none written over, none half written).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "support/run_program.h"
#include "support/test_support.h"

namespace {

using file_map = std::map<std::string, std::string>;

const std::string old_report = "an old report\nof two lines\n";
const std::string small_data = "3 1 0\n1\n2\n4\n";

// The last line of a text, without its line end.
std::string last_line(const std::string& s) {
  std::size_t end = s.size();
  if (end > 0 && s[end - 1] == '\n') --end;
  std::size_t start = s.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return s.substr(start, end - start);
}

// The banner and the echo of the counts, as the report begins (counts as printed).
std::string report_head(int lang, const char* n, const char* p, const char* m) {
  const bool fr = lang == 1;
  return std::string(fr ? " Ordination lineaire et analyse canonique\n"
                        : " Linear ordination and canonical analysis\n") +
         " Elodie Marchetant, Universite de Valombre\n\n" +
         (fr ? " Fichier de donnees: " : " Input file: ") + "d.txt" + std::string(25, ' ') + "\n" + n +
         (fr ? " objets\n" : " objects\n") + p +
         (fr ? " variables reponse (matrice Y) \n" : " response variables (matrix Y)\n") + m +
         (fr ? " variables explicatives (matrice X)\n" : " explanatory variables (matrix X)\n");
}

struct fault_case {
  const char* tag;
  std::string answers;
  file_map files;     // written into the folder before the run
  int status;
  std::string screen_last;  // the screen's last line
  std::string err;          // standard error, whole
  file_map after;           // every file of the folder afterwards, besides stdin, stdout, stderr
};

// Runs a case; prepare, when given, works on the folder before the run (and may hold a
// descriptor open during it, closed by the returned function).
void check(const fault_case& c, const std::function<std::function<void()>(const std::string&)>& prepare = {}) {
  const std::string dir = scratch_path(std::string("run_fault_") + c.tag);
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  for (const auto& [name, content] : c.files) write_file(dir + "/" + name, content);
  std::function<void()> release;
  if (prepare) release = prepare(dir);
  run_result r = run_program(std::string("fault_") + c.tag, c.answers, {}, "", "canordo", false);
  if (release) release();
  EXPECT_EQ(r.status, c.status) << c.tag << "\n" << r.err;
  EXPECT_EQ(last_line(r.screen), c.screen_last) << c.tag;
  EXPECT_EQ(r.err, c.err) << c.tag;
  file_map after = files_in(dir);
  after.erase("stdin");
  after.erase("stdout");
  after.erase("stderr");
  EXPECT_EQ(after, c.after) << c.tag;
}

TEST(file_slips, each_is_refused_with_its_message_and_no_file_touched) {
  const std::string long_name(80, 'd');
  const std::string full_name(79, 'r');
  const fault_case cases[] = {
      // a data file that does not exist is not created, and the old report stays
      {"data_not_found", "2\n2\nrep.txt\nnope.txt\n", {{"rep.txt", old_report}}, 2,
       " Data file not found: nope.txt", "", {{"rep.txt", old_report}}},
      {"data_not_found_fr", "1\n2\nrep.txt\n no/such.txt   \n", {{"rep.txt", old_report}}, 2,
       " Fichier de donnees introuvable:  no/such.txt", "", {{"rep.txt", old_report}}},
      // names longer than 79 characters open nothing
      {"long_data_name", "2\n2\nrep.txt\n" + long_name + "\n", {{"rep.txt", old_report}}, 2,
       " The file name is longer than 79 characters.", "", {{"rep.txt", old_report}}},
      {"long_report_name_fr", "1\n2\n" + std::string(79, 'r') + "x\n", {}, 2,
       " Le nom du fichier depasse 79 caracteres.", "", {}},
      // trailing blanks do not count: this name has 79 characters
      {"name_of_79_and_blanks", "2\n2\n" + full_name + "          \nnope.txt\n", {}, 2,
       " Data file not found: nope.txt", "", {{full_name, ""}}},
      // the report file is the program's own standard output, error or input
      {"report_is_stdout", "2\n2\nstdout\n", {}, 3, " Name of the output file?",
       " The output file is also the standard output.\n", {}},
      {"report_is_stderr_fr", "1\n2\nstderr\n", {}, 3,
       " Le fichier de sortie est aussi la sortie d'erreur standard.", "", {}},
      {"report_is_stdin", "2\n2\nstdin\n", {}, 3, " The output file is also the standard input.",
       "", {}},
  };
  for (const fault_case& c : cases) check(c);
}

TEST(file_slips, a_data_file_that_cannot_be_read) {
  // A name that resolves to a loop of links exists but cannot be opened.
  check({"data_loop", "2\n2\nrep.txt\nloop\n", {{"rep.txt", old_report}}, 2,
         " Data file cannot be read: loop", "", {{"rep.txt", old_report}, {"loop", ""}}},
        [](const std::string& dir) -> std::function<void()> {
          ::symlink("loop", (dir + "/loop").c_str());
          return {};
        });
}

TEST(file_slips, a_report_file_in_use_by_another_run) {
  for (int lang : {2, 1}) {
    const std::string text = lang == 1 ? " Le fichier de sortie est utilise par une autre execution."
                                       : " The output file is in use by another run.";
    check({lang == 1 ? "in_use_fr" : "in_use", std::to_string(lang) + "\n2\nrep.txt\nd.txt\n1\n1\n0\n1\n",
           {{"rep.txt", old_report}, {"d.txt", small_data}}, 3, text, "",
           {{"rep.txt", old_report}, {"d.txt", small_data}}},
          [](const std::string& dir) -> std::function<void()> {
            int fd = ::open((dir + "/rep.txt").c_str(), O_RDWR | O_CLOEXEC);
            EXPECT_EQ(::flock(fd, LOCK_EX), 0);
            return [fd] { ::close(fd); };
          });
  }
}

// Two runs started together on one report file that does not exist yet: exactly one
// writes it (or both, one after the other), the other is refused as in use before it
// touches the file, and the file holds a whole report every time.
TEST(file_slips, two_runs_on_one_new_report_file) {
  const run_result alone = run_program("report_pairs", "2\n2\nrep.txt\nd.txt\n1\n1\n0\n1\n",
                                       {{"d.txt", small_data}, {"answers", "2\n2\nrep.txt\nd.txt\n1\n1\n0\n1\n"}},
                                       "rep.txt");
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string program = program_path("canordo");
  int refused = 0;
  for (int pair = 0; pair < 1000; ++pair) {
    ::unlink((alone.dir + "/rep.txt").c_str());
    pid_t pid[2];
    for (pid_t& p : pid) {
      p = ::fork();
      if (p == 0) {
        if (::chdir(alone.dir.c_str()) != 0) ::_exit(127);
        const int in = ::open("answers", O_RDONLY), null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0), ::dup2(null, 1), ::dup2(null, 2);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
    }
    int status[2];
    for (int k = 0; k < 2; ++k) {
      int st = 0;
      ::waitpid(pid[k], &st, 0);
      status[k] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    ASSERT_TRUE((status[0] == 0 && (status[1] == 0 || status[1] == 3)) || (status[0] == 3 && status[1] == 0))
        << "pair " << pair << ": " << status[0] << " " << status[1];
    refused += status[0] == 3 || status[1] == 3;
    ASSERT_EQ(read_file(alone.dir + "/rep.txt"), alone.report) << "pair " << pair;
  }
  RecordProperty("refused_as_in_use", refused);
}

TEST(data_refusals, counts_out_of_range_and_the_message_also_on_stderr) {
  const std::string to_file = "2\n2\nrep.txt\nd.txt\n";
  const std::string to_file_fr = "1\n2\nrep.txt\nd.txt\n";
  const std::string too_large = " The Y matrix is too large. Redimension the program.";
  const std::string too_large_fr = " Matrice Y trop grande. Redimensionnez le programme.";
  const std::string out_of_range = " Count out of range in the data file (n, p or m).";
  const std::string out_of_range_fr = " Nombre hors limites dans le fichier de donnees (n, p ou m).";
  const std::string many_x = " The X matrix contains too many explanatory variables (m > n).";
  const std::string digits(10 << 20, '7');
  const char* stars = "******";
  struct counts_case {
    const char* tag;
    std::string answers;
    std::string data;
    std::string head;
    std::string message;
  } cases[] = {
      {"n_above", to_file, "2147483648 1 0\n1\n", report_head(2, stars, "     1", "     0"), too_large},
      {"n_ten_megabytes", to_file, digits + " 1 0\n", report_head(2, stars, "     1", "     0"), too_large},
      {"m_above", to_file, "3 1 2147483648\n", report_head(2, "     3", "     1", stars), many_x},
      {"p_below_fr", to_file_fr, "3 -2147483649 0\n", report_head(1, "     3", stars, "     0"),
       out_of_range_fr},
      {"m_below", to_file, "3 1 -99999999999\n", report_head(2, "     3", "     1", stars), out_of_range},
      // the capacity of the program, in a file: the reason shows on stderr too
      {"n_above_capacity_fr", to_file_fr, "501 1 0\n", report_head(1, "   501", "     1", "     0"),
       too_large_fr},
  };
  for (const counts_case& c : cases) {
    check({c.tag, c.answers, {{"rep.txt", old_report + old_report}, {"d.txt", c.data}}, 3,
           c.answers[0] == '1' ? " Fichier de donnees?" : " Data file?", c.message + "\n",
           {{"rep.txt", c.head + c.message + "\n"}, {"d.txt", c.data}}});
  }
  // With the report on the screen the message is not repeated on stderr.
  run_result r = run_program("fault_screen_capacity", "2\n1\nd.txt\n", {{"d.txt", "501 1 0\n"}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(last_line(r.screen), too_large);
  EXPECT_EQ(r.err, "");
}

TEST(standard_streams, a_closed_one_gets_dev_null_and_no_file_lands_there) {
  // The run ends at the end of the answers, with its diagnostic on a closed stderr: the
  // report holds exactly what the same run writes with stderr open.
  const std::string answers = "2\n2\nrep.txt\nd.txt\n";
  const file_map files = {{"d.txt", small_data}, {"rep.txt", old_report}};
  run_result open_err = run_program("fault_stderr_open", answers, files, "rep.txt");
  ASSERT_EQ(open_err.status, 2);
  for (const char* closing : {"2>&-", ">&-", "<&-"}) {
    const std::string dir = scratch_path("run_fault_closed");
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    for (const auto& [name, content] : files) write_file(dir + "/" + name, content);
    write_file(dir + "/stdin", answers);
    const std::string cmd = "cd '" + dir + "' && '" + program_path("canordo") + "' < stdin > stdout 2> stderr " + closing;
    int st = std::system(cmd.c_str());
    const std::string report = read_file(dir + "/rep.txt");
    if (std::string(closing) == "<&-") {
      // no answers at all: the end of the input at the first question
      EXPECT_EQ(WEXITSTATUS(st), 2) << closing;
      EXPECT_EQ(report, old_report) << closing;
    } else {
      EXPECT_EQ(WEXITSTATUS(st), 2) << closing;
      EXPECT_EQ(report, open_err.report) << closing;
    }
  }
}

// A seeded table large enough for a report of more than a megabyte.
std::string large_table() {
  std::string s = "200 200 10\n";
  unsigned long long state = 99;
  for (int i = 1; i <= 200; ++i) {
    for (int k = 1; k <= 210; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      s += std::to_string((state >> 33) % 9 + (k == i % 200 + 1)) + " ";
    }
    s += "\n";
  }
  return s;
}

TEST(write_failures, the_report_is_cut_where_the_writing_failed) {
  const std::string answers = "2\n2\nrep.txt\nd.txt\n1\n1\n3\n4\n2\n";
  run_result full = run_program("fault_size_full", answers, {{"d.txt", large_table()}}, "rep.txt");
  ASSERT_EQ(full.status, 0);
  ASSERT_GT(full.report.size(), 400000u);
  // A file-size limit of 100 KiB under an old report of 300 KiB: the writing stops at the
  // limit, and the old content beyond it is gone.
  const std::string dir = full.dir;
  write_file(dir + "/rep.txt", std::string(300 << 10, 'x'));
  const std::string cmd = "cd '" + dir + "' && bash -c \"ulimit -f 100; '" + program_path("canordo") +
                          "' < stdin > stdout 2> stderr\"";
  int st = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(st), 2);
  const std::string err = read_file(dir + "/stderr");
  EXPECT_EQ(err.substr(0, err.find('\n')), "write: File too large");
  const std::string report = read_file(dir + "/rep.txt");
  EXPECT_EQ(report.size(), 100u << 10);
  EXPECT_EQ(report, full.report.substr(0, report.size()));
  EXPECT_EQ(read_file(dir + "/stdout").find("End of the program."), std::string::npos);
}

TEST(write_failures, the_closing_line_means_the_report_was_written) {
  // A small report, on a device that takes nothing: the failure shows before the
  // closing line could, in both languages.
  for (const char* lang : {"2", "1"}) {
    run_result r = run_program("fault_full_device", std::string(lang) + "\n2\n/dev/full\nd.txt\n1\n1\n0\n1\n",
                               {{"d.txt", small_data}});
    EXPECT_EQ(r.status, 2) << lang;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "write: No space left on device") << lang;
    EXPECT_EQ(r.screen.find("End of the program."), std::string::npos) << lang;
    EXPECT_EQ(r.screen.find("Fin du programme."), std::string::npos) << lang;
  }
}

TEST(usage, help_and_version_on_the_screen) {
  for (const char* program : {"canordo", "canordo-small"}) {
    run_result help = run_program("usage_help", "", {}, "", program, true, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.screen.rfind(std::string("Usage: ") + program + " [--help | --version]\n", 0), 0u);
    EXPECT_NE(help.screen.find("standard\ninput"), std::string::npos);
    EXPECT_NE(help.screen.find("  3  stopped:"), std::string::npos);
    EXPECT_NE(help.screen.find(std::string("man ") + program + "\n"), std::string::npos);
    EXPECT_EQ(help.err, "");
    run_result version = run_program("usage_version", "", {}, "", program, true, "ignored --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.screen, std::string(program) + " 1.0 (capacity " +
                                  (std::string(program) == "canordo" ? "500" : "100") + ")\n");
  }
  // Any other argument is ignored: the dialogue starts as usual.
  run_result other = run_program("usage_other", "", {}, "", "canordo", true, "-x --helpme");
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.screen.rfind(" Langue / Language\n", 0), 0u);
}

}  // namespace
