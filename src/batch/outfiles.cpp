#include "batch/outfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The temporary files being written, for the signal handler: fixed storage, since a
// handler may only call async-signal-safe functions (unlink, _exit) and read memory
// that is not changing under it.
constexpr int max_pending = 16;
constexpr std::size_t max_path = 4096;
char pending[max_pending][max_path];
volatile sig_atomic_t pending_count = 0;

void remove_pending() {
  for (int k = 0; k < pending_count; ++k)
    if (pending[k][0] != '\0') ::unlink(pending[k]);
}

// The flag of catch_interrupts: setting a lock-free atomic is safe in a handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free);
std::atomic<std::atomic<bool>*> interrupt_flag{nullptr};

extern "C" void on_signal(int) {
  std::atomic<bool>* flag = interrupt_flag.load();
  if (flag && !flag->exchange(true)) return;
  remove_pending();
  _exit(1);
}

extern "C" void at_exit() { remove_pending(); }

// A short name in the folder of path: the report channel takes names of 79 characters.
std::string temporary_name(const std::string& path, int k) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return folder + ".cb" + std::to_string(::getpid()) + "-" + std::to_string(k) + ".tmp";
}

bool write_text(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  std::atexit(at_exit);
}

void catch_interrupts(std::atomic<bool>* flag) { interrupt_flag.store(flag); }

bool prepare_temporary(output_file& f) {
  if (!f.temporary.empty()) return true;
  std::string tmp = temporary_name(f.path, pending_count);
  if (tmp.size() >= max_path || pending_count >= max_pending) return false;
  // Registered before it exists, so that a signal at any moment removes it.
  std::memcpy(pending[pending_count], tmp.c_str(), tmp.size() + 1);
  pending_count = pending_count + 1;
  f.temporary = tmp;
  return true;
}

std::string first_existing(const std::vector<output_file>& files) {
  for (const output_file& f : files) {
    struct stat st;
    if (::lstat(f.path.c_str(), &st) == 0) return f.path;
  }
  return "";
}

bool make_folder(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return true;
  error = ec ? ec.message() : std::strerror(ENOTDIR);
  return false;
}

bool write_all(std::vector<output_file>& files, std::string& failed, std::string& error) {
  auto give_up = [&](const std::string& path, int err) {
    failed = path;
    error = std::strerror(err);
    remove_pending();
    pending_count = 0;
    return false;
  };
  for (output_file& f : files) {
    if (f.written) continue;
    if (!prepare_temporary(f)) return give_up(f.path, ENAMETOOLONG);
    int fd = ::open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return give_up(f.path, errno);
    bool ok = write_text(fd, f.text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) return give_up(f.path, err);
    f.written = true;
  }
  for (output_file& f : files) {
    if (::rename(f.temporary.c_str(), f.path.c_str()) != 0) return give_up(f.path, errno);
    for (int k = 0; k < pending_count; ++k)
      if (f.temporary == pending[k]) pending[k][0] = '\0';
  }
  pending_count = 0;
  return true;
}
