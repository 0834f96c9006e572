#include "batch/outfiles.h"

#include "textio/channels.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What the signal handler removes: fixed storage, since a handler may only call
// async-signal-safe functions (unlink, rmdir, _exit) and read memory that is not
// changing under it. Every change is made with the signals blocked.
constexpr int max_pending = 16;
constexpr int max_folders = 64;
constexpr std::size_t max_path = 4096;
char pending[max_pending][max_path];  // temporary files
volatile sig_atomic_t pending_count = 0;
char lock_path[max_path];  // the lock file while it is held ("" otherwise)
int lock_fd = -1;
char created[max_folders][max_path];  // folders made by make_folder, outermost first
volatile sig_atomic_t created_count = 0;

// The signals that end the process unless handled, as the channels handle them; those
// of the program's own faults are left to the channels' handler (the temporaries they
// leave are named for removal by the next run).
sigset_t ending_signals() { return ending_signal_set(); }

// Blocks every ending signal for its scope, so that the handler never sees the storage
// above half changed.
struct signals_held {
  sigset_t old;
  signals_held() {
    sigset_t all = ending_signals();
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void remove_pending() {
  for (int k = 0; k < pending_count; ++k)
    if (pending[k][0] != '\0') ::unlink(pending[k]);
}

void remove_lock_file() {
  if (lock_path[0] != '\0') ::unlink(lock_path);
}

void remove_created_folders() {
  for (int k = created_count - 1; k >= 0; --k) ::rmdir(created[k]);
}

// The flag of catch_interrupts: setting a lock-free atomic is safe in a handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free);
std::atomic<std::atomic<bool>*> interrupt_flag{nullptr};

extern "C" void on_signal(int) {
  std::atomic<bool>* flag = interrupt_flag.load();
  if (flag && !flag->exchange(true)) return;
  remove_pending();
  remove_lock_file();
  remove_created_folders();
  _exit(1);
}

extern "C" void at_exit() {
  remove_pending();
  remove_lock_file();
  remove_created_folders();  // only the empty ones go: a finished run has its files there
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool write_text(int fd, const char* p, std::size_t left) {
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

void text_sink::append(std::string_view text) {
  if (error_ != 0) return;
  held_.append(text.data(), text.size());
  if (held_.size() >= (1u << 20)) spill();
}

void text_sink::spill() {
  if (error_ == 0 && !write_text(fd_, held_.data(), held_.size())) error_ = errno != 0 ? errno : EIO;
  held_.clear();
}

bool text_sink::finish() {
  spill();
  std::string().swap(held_);
  if (error_ == 0) return true;
  errno = error_;
  return false;
}

namespace {

void unregister(const std::string& temporary) {
  signals_held held;
  for (int k = 0; k < pending_count; ++k)
    if (temporary == pending[k]) pending[k][0] = '\0';
}

// A temporary file's name: ".cb<pid>-<k>-<clock>.tmp". The process number lets a later
// run tell the files of a process that no longer runs.
bool temporary_pid(const char* name, long& pid) {
  if (std::strncmp(name, ".cb", 3) != 0) return false;
  const char* p = name + 3;
  char* end = nullptr;
  errno = 0;
  pid = std::strtol(p, &end, 10);
  if (end == p || *end != '-' || errno != 0 || pid <= 0) return false;
  std::size_t len = std::strlen(name);
  return len > 4 && std::strcmp(name + len - 4, ".tmp") == 0;
}

void remove_stale_in(const std::string& folder) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return;
  }
  const long self = static_cast<long>(::getpid());
  while (dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!temporary_pid(e->d_name, pid) || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

const char lock_file_name[] = ".canordo-batch.lock";

void install_signal_cleanup() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_mask = ending_signals();
  for (int s = 1; s <= SIGRTMAX; ++s) {
    if (!sigismember(&sa.sa_mask, s)) continue;
    struct sigaction old;
    if (sigaction(s, nullptr, &old) != 0) continue;
    // Those ignored at start (as nohup does) stay ignored, but for the interrupt and the
    // termination request, as in the console program.
    if (old.sa_handler == SIG_IGN && s != SIGINT && s != SIGTERM) continue;
    sigaction(s, &sa, nullptr);
  }
  std::atexit(at_exit);
}

void catch_interrupts(std::atomic<bool>* flag) { interrupt_flag.store(flag); }

bool make_folder(const std::string& folder, std::string& error) {
  std::string path;
  std::size_t k = 0;
  while (k <= folder.size()) {
    std::size_t slash = folder.find('/', k);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    k = slash + 1;
    if (path.empty() || path == "." || path == ".." || path.back() == '/') continue;
    if (::mkdir(path.c_str(), 0777) == 0) {
      signals_held held;
      if (created_count < max_folders && path.size() < max_path) {
        std::memcpy(created[created_count], path.c_str(), path.size() + 1);
        created_count = created_count + 1;
      }
      continue;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

lock_outcome lock_folder(const std::string& folder, std::string& error) {
  const std::string path = in_folder(folder, lock_file_name);
  if (path.size() >= max_path) {
    error = std::strerror(ENAMETOOLONG);
    return lock_outcome::failed;
  }
  // A run that ends removes the lock file while it holds the lock, so a lock taken on a
  // file no longer at its name is taken again on the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = std::strerror(errno);
      return lock_outcome::failed;
    }
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      error = std::strerror(errno ? errno : EINVAL);
      ::close(fd);
      return lock_outcome::failed;
    }
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return lock_outcome::in_use;
      error = std::strerror(err);
      return lock_outcome::failed;
    }
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
      ::close(fd);
      continue;
    }
    {
      signals_held guard;
      std::memcpy(lock_path, path.c_str(), path.size() + 1);
      lock_fd = fd;
    }
    // The holder's process number, for whoever looks.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)write_text(fd, pid.data(), pid.size());
    remove_stale_in(folder);
    return lock_outcome::locked;
  }
  error = std::strerror(EAGAIN);
  return lock_outcome::in_use;
}

void remove_stale_temporaries_beside(const std::string& path) { remove_stale_in(folder_of(path)); }

void finish_run(bool succeeded) {
  signals_held held;
  if (!succeeded) {
    remove_pending();
    pending_count = 0;
  }
  remove_lock_file();
  lock_path[0] = '\0';
  if (lock_fd >= 0) ::close(lock_fd);  // releases the lock
  lock_fd = -1;
  if (!succeeded) remove_created_folders();
  created_count = 0;
}

target_fault check_targets(std::vector<output_file>& files, const std::vector<std::string>& inputs,
                           bool force, std::size_t in_place_allowed) {
  struct identity {
    dev_t dev;
    ino_t ino;
  };
  std::vector<identity> input_ids(inputs.size(), identity{0, 0});
  std::vector<bool> input_known(inputs.size(), false);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    struct stat st;
    if (!inputs[k].empty() && ::stat(inputs[k].c_str(), &st) == 0) {
      input_ids[k] = {st.st_dev, st.st_ino};
      input_known[k] = true;
    }
  }
  struct seen {
    identity folder;
    std::string base;
    bool exists;
    identity file;
  };
  std::vector<seen> targets;
  for (std::size_t i = 0; i < files.size(); ++i) {
    output_file& f = files[i];
    target_fault fault;
    fault.path = f.path;
    struct stat dir;
    const bool folder_there = ::stat(folder_of(f.path).c_str(), &dir) == 0;
    if (!folder_there || !S_ISDIR(dir.st_mode)) {
      fault.kind = target_fault_kind::no_folder;
      fault.error = std::strerror(folder_there ? ENOTDIR : errno);
      return fault;
    }
    seen s{{dir.st_dev, dir.st_ino}, base_of(f.path), false, {0, 0}};
    struct stat link, st;
    const bool there = ::lstat(f.path.c_str(), &link) == 0;
    const bool resolves = there && ::stat(f.path.c_str(), &st) == 0;
    if (resolves) {
      s.exists = true;
      s.file = {st.st_dev, st.st_ino};
    }
    for (std::size_t k = 0; k < inputs.size(); ++k)
      if (resolves && input_known[k] && input_ids[k].dev == st.st_dev && input_ids[k].ino == st.st_ino &&
          !S_ISCHR(st.st_mode)) {
        fault.kind = target_fault_kind::is_input;
        fault.other = inputs[k];
        return fault;
      }
    for (std::size_t j = 0; j < targets.size(); ++j) {
      const seen& t = targets[j];
      const bool same_name = t.folder.dev == s.folder.dev && t.folder.ino == s.folder.ino && t.base == s.base;
      const bool same_file = t.exists && s.exists && t.file.dev == s.file.dev && t.file.ino == s.file.ino &&
                             !S_ISCHR(st.st_mode);
      if (same_name || same_file) {
        fault.kind = target_fault_kind::same_target;
        fault.other = files[j].path;
        return fault;
      }
    }
    targets.push_back(s);
    if (!there) continue;
    const bool device = resolves && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
    if (i == in_place_allowed && device) {
      f.in_place = true;
      continue;
    }
    if (!S_ISREG(link.st_mode)) {
      fault.kind = target_fault_kind::not_regular;
      return fault;
    }
    if (!force) {
      fault.kind = target_fault_kind::exists;
      return fault;
    }
  }
  return {};
}

int create_temporary(output_file& f, const std::string& folder) {
  const std::string dir = f.in_place ? folder : folder_of(f.path);
  const bool here = !f.in_place && f.path.find('/') == std::string::npos;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char name[96];
    std::snprintf(name, sizeof name, ".cb%ld-%d-%lx.tmp", static_cast<long>(::getpid()), attempt,
                  static_cast<unsigned long>(t.tv_nsec) ^ (static_cast<unsigned long>(t.tv_sec) << 20));
    const std::string tmp = here ? std::string(name) : in_folder(dir, name);
    if (tmp.size() >= max_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    signals_held held;
    if (pending_count >= max_pending) {
      errno = EMFILE;
      return -1;
    }
    // Created, never opened: a link or a file planted at the name makes it fail.
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    std::memcpy(pending[pending_count], tmp.c_str(), tmp.size() + 1);
    pending_count = pending_count + 1;
    f.temporary = tmp;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Copies the temporary file into the device or pipe named by f.path.
bool write_in_place(const output_file& f, int& err) {
  struct stat st;
  const bool pipe = ::stat(f.path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  // A pipe without a reader is refused at once rather than waited for.
  int out = ::open(f.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
  if (out < 0) return err = errno, false;
  if (pipe) ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
  int in = ::open(f.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    err = errno;
    ::close(out);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t k = ::read(in, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      if (k < 0) ok = false, err = errno;
      break;
    }
    if (!write_text(out, buf, static_cast<std::size_t>(k))) {
      ok = false, err = errno;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0 && ok) ok = false, err = errno;
  return ok;
}

}  // namespace

bool write_temporary(output_file& f, const std::string& folder, int& err) {
  const int fd = create_temporary(f, folder);
  if (fd < 0) {
    err = errno;
    return false;
  }
  bool ok;
  if (f.stream) {
    text_sink sink(fd);
    f.stream(sink);
    ok = sink.finish() && ::fsync(fd) == 0;
  } else {
    if (f.make) f.text = f.make();
    ok = write_text(fd, f.text.data(), f.text.size()) && ::fsync(fd) == 0;
  }
  err = errno;
  if (f.make) std::string().swap(f.text);
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) return false;
  f.written = true;
  return true;
}

bool write_all(std::vector<output_file>& files, const std::string& folder, std::string& failed,
               std::string& error, std::vector<std::string>& replaced) {
  replaced.clear();
  auto give_up = [&](const std::string& path, int err) {
    failed = path;
    error = std::strerror(err);
    signals_held held;
    remove_pending();
    pending_count = 0;
    return false;
  };
  for (output_file& f : files) {
    if (f.remove || f.written) continue;  // written: by write_temporary before (the report)
    int err = 0;
    if (!write_temporary(f, folder, err)) return give_up(f.path, err);
  }
  // A device or a pipe first: its write is the one likely to fail (a full device, a pipe
  // closed), and then no file has been replaced.
  for (int pass = 0; pass < 2; ++pass)
    for (output_file& f : files) {
      if (f.in_place != (pass == 0)) continue;
      int err = 0;
      if (f.remove) {
        if (::unlink(f.path.c_str()) == 0) {
          f.written = true;
          replaced.push_back(f.path);
        } else if (errno != ENOENT) {
          return give_up(f.path, errno);
        }
        continue;
      }
      if (f.in_place) {
        if (!write_in_place(f, err)) return give_up(f.path, err);
        ::unlink(f.temporary.c_str());
      } else if (::rename(f.temporary.c_str(), f.path.c_str()) != 0) {
        return give_up(f.path, errno);
      }
      unregister(f.temporary);
      replaced.push_back(f.path);
    }
  signals_held held;
  pending_count = 0;
  return true;
}
