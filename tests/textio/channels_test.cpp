// The report channel over a file that held a longer old text, ended in each way a run
// can end: the file holds exactly what the run wrote once the report was released, and
// is left as it was while the report is still held.
#include "textio/channels.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

const std::string old_text = std::string(40, 'o') + "\n" + std::string(40, 'p') + "\n";

enum class ending { normal, stop, interrupt, terminate };

// Opens the report on path, writes two lines (released or not) and ends as asked.
[[noreturn]] void write_report_and_end(const std::string& path, bool release, ending how) {
  channels_init();
  open_by_name(7, path);
  text_line(7, {"first"});
  if (release) release_report();
  fixed_line(7, {lit(" second"), ifield(3)}, {2});
  text_line(6, {"on the screen"});
  switch (how) {
    case ending::normal:
      close_channel(7);
      stop_run(nullptr, status_normal);
    case ending::stop:
      stop_run("Too many iterations in TQLI", status_stopped);
    case ending::interrupt:
      ::raise(SIGINT);
      break;
    case ending::terminate:
      ::raise(SIGTERM);
      break;
  }
  std::exit(99);
}

// The same, with the screen sent to /dev/null.
[[noreturn]] void write_report_and_end_quietly(const std::string& path, bool release, ending how) {
  ::dup2(::open("/dev/null", O_WRONLY), 1);
  write_report_and_end(path, release, how);
}

TEST(report_channel, cut_at_what_the_run_wrote_on_every_ending) {
  const struct {
    ending how;
    int status;
    const char* err;
  } cases[] = {
      {ending::normal, 0, ""},
      {ending::stop, 3, "STOP Too many iterations in TQLI statement executed\n"},
      {ending::interrupt, 1, "Interrupt\n"},
      {ending::terminate, 1, "Killed\n"},
  };
  for (const auto& c : cases) {
    for (bool release : {true, false}) {
      const std::string path = scratch_path("report_" + std::to_string(::getpid()) + ".txt");
      write_file(path, old_text);
      EXPECT_EXIT(write_report_and_end_quietly(path, release, c.how),
                  testing::ExitedWithCode(c.status),
                  testing::Eq(c.err))
          << "status " << c.status << (release ? ", released" : ", held");
      EXPECT_EQ(read_file(path), release ? " first\n second  2\n" : old_text)
          << "status " << c.status << (release ? ", released" : ", held");
    }
  }
}

TEST(report_channel, the_screen_is_written_before_an_interrupt_is_reported) {
  const std::string path = scratch_path("report_screen_" + std::to_string(::getpid()) + ".txt");
  const std::string screen = scratch_path("screen_" + std::to_string(::getpid()) + ".txt");
  write_file(path, old_text);
  EXPECT_EXIT(
      {
        ::close(1);
        ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        write_report_and_end(path, true, ending::interrupt);
      },
      testing::ExitedWithCode(1), testing::Eq("Interrupt\n"));
  EXPECT_EQ(read_file(screen), " on the screen\n");
}

TEST(report_channel, connected_name_and_same_file_as_the_data) {
  const std::string path = scratch_path("report_same_" + std::to_string(::getpid()) + ".txt");
  const std::string link = path + ".link";
  write_file(path, "3 2 1\n");
  ::unlink(link.c_str());
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  EXPECT_EXIT(
      {
        channels_init();
        open_by_name(7, path + "   ");
        if (channel_name(7) != path + std::string(79 - path.size(), ' ')) std::exit(5);
        open_by_name(2, link);  // another name of the same file
        std::exit(report_is_data_file() ? 0 : 6);
      },
      testing::ExitedWithCode(0), testing::Eq(""));
  EXPECT_EQ(read_file(path), "3 2 1\n");
}

}  // namespace
