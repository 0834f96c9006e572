// pty_run INPUT STDOUT STDERR PROGRAM [ARGS...]
// Runs PROGRAM with a pseudo-terminal as its standard input and controlling
// terminal (echo off), types the content of INPUT followed by an end of file, and
// writes the program's standard output and error to the two files. Exits with the
// program's exit status (128 + signal when it was killed).
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: pty_run INPUT STDOUT STDERR PROGRAM [ARGS...]\n");
    return 125;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream typed;
  typed << in.rdbuf();

  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    std::perror("forkpty");
    return 125;
  }
  if (pid == 0) {
    termios t;
    if (tcgetattr(0, &t) == 0) {
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(0, TCSANOW, &t);
    }
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    execv(argv[4], argv + 4);
    _exit(127);
  }
  // Give the child time to turn the echo off before typing.
  usleep(100000);
  std::string s = typed.str();
  // End of file on a terminal: the end-of-file character at the start of a line.
  if (!s.empty() && s.back() != '\n') s += '\x04';
  s += '\x04';
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t k = write(master, p, left);
    if (k <= 0) break;
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  // Drain whatever comes back on the terminal until the child ends.
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    char buf[4096];
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(master, &fds);
    timeval tv{0, 50000};
    if (select(master + 1, &fds, nullptr, nullptr, &tv) > 0) {
      if (read(master, buf, sizeof buf) <= 0) usleep(10000);
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 125;
}
