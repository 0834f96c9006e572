#include "batch/outfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

extern "C" void on_signal(int) {
  remove_pending();
  _exit(1);
}

std::string temporary_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + ".tmp" + std::to_string(::getpid());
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

bool write_all(const std::vector<output_file>& files, std::string& failed, std::string& error) {
  std::vector<std::string> temporary;
  auto give_up = [&](const std::string& path, int err) {
    failed = path;
    error = std::strerror(err);
    remove_pending();
    pending_count = 0;
    return false;
  };
  for (const output_file& f : files) {
    std::string tmp = temporary_name(f.path);
    if (tmp.size() >= max_path || pending_count >= max_pending) return give_up(f.path, ENAMETOOLONG);
    // Registered before it exists, so that a signal at any moment removes it.
    std::memcpy(pending[pending_count], tmp.c_str(), tmp.size() + 1);
    pending_count = pending_count + 1;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return give_up(f.path, errno);
    bool ok = write_text(fd, f.text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) return give_up(f.path, err);
    temporary.push_back(tmp);
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (::rename(temporary[k].c_str(), files[k].path.c_str()) != 0) return give_up(files[k].path, errno);
    pending[k][0] = '\0';
  }
  pending_count = 0;
  return true;
}
