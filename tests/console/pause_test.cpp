// pause_run with the reply typed on a pseudo-terminal before the pause reads it: either
// as standard input, or as the console of a run whose standard input is a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "textio/channels.h"

namespace {

// A new terminal with the text already typed on it; returns the terminal side's name.
std::string terminal_with(const std::string& typed) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
  std::string name = ::ptsname(master);
  int side = ::open(name.c_str(), O_RDWR | O_NOCTTY);  // keeps the typed text readable
  (void)!::write(master, typed.data(), typed.size());
  (void)side;
  return name;
}

void say(const std::string& s) { (void)!::write(2, s.data(), s.size()); }

// The keyboard is the terminal: an answer, the pause, then the next answer.
[[noreturn]] void pause_from_keyboard(const std::string& typed) {
  int t = ::open(terminal_with(typed).c_str(), O_RDWR | O_NOCTTY);
  ::dup2(t, 0);
  channels_init();
  int a = 0, b = 0;
  read_answer(a);
  pause_run("singular matrix");
  read_answer(b);
  say("answers " + std::to_string(a) + " " + std::to_string(b) + "\n");
  std::exit(0);
}

// Standard input is not a terminal: the reply comes from the console of the session.
[[noreturn]] void pause_from_console(const std::string& typed) {
  const std::string name = terminal_with(typed);
  ::setsid();
  int t = ::open(name.c_str(), O_RDWR);  // becomes the controlling terminal
  int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, 0);
  (void)t;
  channels_init();
  pause_run("No convergence in svdcmp");
  say("resumed\n");
  std::exit(0);
}

const std::string asked = "PAUSE  singular matrix statement executed\n"
                          "To resume execution, type go.  Other input will terminate the job.\n";

TEST(pause_run, go_and_line_end_resumes) {
  EXPECT_EXIT(pause_from_keyboard("4\ngo\n7\n"), testing::ExitedWithCode(0),
              testing::Eq(asked + "Execution resumes after PAUSE.\nanswers 4 7\n"));
  EXPECT_EXIT(pause_from_console("go\n"), testing::ExitedWithCode(0),
              testing::Eq("PAUSE  No convergence in svdcmp statement executed\n"
                          "To resume execution, type go.  Other input will terminate the job.\n"
                          "Execution resumes after PAUSE.\nresumed\n"));
}

TEST(pause_run, any_other_reply_stops) {
  for (const char* reply : {"GO\n", "go \n", "\n", "g\n", "gox\n", "stop\n"}) {
    EXPECT_EXIT(pause_from_keyboard(std::string("4\n") + reply + "7\n"),
                testing::ExitedWithCode(3), testing::Eq(asked + "STOP\n"))
        << "reply '" << reply << "'";
    EXPECT_EXIT(pause_from_console(reply), testing::ExitedWithCode(3),
                testing::Eq("PAUSE  No convergence in svdcmp statement executed\n"
                            "To resume execution, type go.  Other input will terminate the job.\n"
                            "STOP\n"))
        << "reply '" << reply << "'";
  }
}

}  // namespace
