// The console program's start and its policy for stops and pauses: the texts on
// standard error, the terminal or the console device for the reply, the statuses.
#include "console/console.h"

#include "console/capacity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "analysis/workspace.h"
#include "kernels/run_control.h"
#include "textio/channels.h"
#include "textio/texts.h"

namespace {

#ifndef CANORDO_VERSION
#error "CANORDO_VERSION is set by the build, from the top CMakeLists.txt"
#endif
constexpr const char* version = CANORDO_VERSION;
constexpr int screen = unit_screen;

const bilingual long_name{"Le nom du fichier depasse 79 caracteres.",
                          "The file name is longer than 79 characters."};

// The part of argv[0] after its last slash, so /usr/bin/canordo gives canordo; a null or empty
// argv[0] gives the fixed name.
std::string program_name(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return "canordo";
  std::string s = argv[0];
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// The capacity is put into the text from mdim, so the help of each build states its own limit.
std::string usage(const std::string& name) {
  const std::string cap = std::to_string(mdim);
  return "Usage: " + name + " [--help | --version]\n"
         "\n"
         "Linear ordination and canonical analysis of one data table: principal component\n"
         "analysis (PCA) and redundancy analysis (RDA), correspondence analysis (CA) and\n"
         "canonical correspondence analysis (CCA), and the analysis of the residuals of Y\n"
         "on X. This program holds tables of up to " + cap + " objects and " + cap +
         " variables.\n"
         "\n"
         "It asks its questions on the terminal, or reads the answers from standard\n"
         "input, one a line:  " + name + " < answers.txt\n"
         "The report goes to the screen or to a file named in the dialogue.\n"
         "\n"
         "Exit status:\n"
         "  0  the run went to its end\n"
         "  1  interrupted, terminated or ended by another signal, or a pause could not\n"
         "     open the console\n"
         "  2  an input/output failure: a file that cannot be read or written, a file\n"
         "     name too long, an answer that is not a whole number, the end of the answers\n"
         "  3  stopped: data or a report file the program refuses, a numerical failure,\n"
         "     a pause not resumed\n"
         "\n"
         "The manual page: man " + name + "\n";
}

// Writes text on the screen and ends the run: a screen that cannot be written is the
// input/output failure.
[[noreturn]] void answer_and_end(const std::string& text) {
  write_lines(screen, text);
  flush_channel(screen);
  end_run(status_normal);
}

}  // namespace

void console_start(int argc, char** argv) {
  // The channels come first because the answers to --help and --version are written through them.
  // The policy is in place before any argument is looked at.
  channels_init();
  set_run_policy({console_stop, console_pause});
  // The first argument recognised ends the run, so with --version --help only the version is
  // shown.
  for (int k = 1; k < argc; ++k) {
    if (argv[k] == nullptr) break;
    const std::string arg = argv[k];
    if (arg == "--help") answer_and_end(usage(program_name(argc, argv)));
    if (arg == "--version")
      answer_and_end(program_name(argc, argv) + " " + version + " (capacity " +
                     std::to_string(mdim) + ")\n");
  }
}

[[noreturn]] void console_stop(const char* message, int status) {
  // Flushed first so that the dialogue written so far comes out before the STOP line, which goes
  // to standard error by another path.
  flush_channel(screen);
  if (message) write_stderr(std::string("STOP ") + message + " statement executed\n");
  end_run(status);
}

void console_pause(const char* message) {
  flush_channel(screen);
  // Two spaces follow PAUSE either way: with the message x the line reads "PAUSE  x statement
  // executed", without one "PAUSE  statement executed".
  std::string line = "PAUSE ";
  if (message) line += std::string(" ") + message;
  line += " statement executed\n";
  write_stderr(line);

  // The reply comes from the keyboard when it is a terminal, else from the console.
  const bool from_keyboard = ::isatty(0) == 1;
  // Stays -1 when the keyboard answers, which tells the closing steps below that there is nothing
  // to close.
  int tty = -1;
  if (!from_keyboard) {
    // Standard input is then a file or a pipe holding the answers of the dialogue, so the reply
    // must not be taken from it.
    tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
      write_stderr("s_paus: can't open con!\n");
      end_run(status_signal);
    }
  }
  write_stderr("To resume execution, type go.  Other input will terminate the job.\n");

  // Gives the next byte as 0 to 255, or -1 at the end of the input or on a read error. The
  // unsigned char keeps a byte 0xFF apart from -1.
  auto next_char = [&]() -> int {
    if (from_keyboard) return read_keyboard_char();
    unsigned char b;
    for (;;) {
      ssize_t k = ::read(tty, &b, 1);
      if (k == 1) return b;
      // A signal that interrupts the read is no reply, so the read is tried again.
      if (k < 0 && errno == EINTR) continue;
      return -1;
    }
  };
  // The reply must match byte for byte: "Go", " go" and "gone" all end the run, the last at its
  // third byte, where a line end is wanted.
  const char expected[] = {'g', 'o', '\n'};
  for (char want : expected) {
    if (next_char() != want) {
      if (tty >= 0) ::close(tty);
      write_stderr("STOP\n");
      end_run(status_stopped);
    }
  }
  if (tty >= 0) ::close(tty);
  write_stderr("Execution resumes after PAUSE.\n");
}

[[noreturn]] void refuse_on_screen(const std::string& text, int status, bool screen_is_the_file) {
  std::string line;
  format_text_line(line, {text});
  if (screen_is_the_file) {
    flush_channel(screen);
    write_stderr(line);
  } else {
    write_lines(screen, line);
  }
  // The reason has been shown already, so no message is passed on for a STOP line.
  stop_run(nullptr, status);
}

[[noreturn]] void refuse_long_name(int lang) { refuse_on_screen(pick(long_name, lang), status_io); }
