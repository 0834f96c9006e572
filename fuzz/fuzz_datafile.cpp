// Fuzz target: one input is the content of a data file, read by readdata.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "textio/channels.h"
#include "analysis/workspace.h"
#include "console/capacity.h"
#include "console/readdata.h"

namespace {

workspace w;

// An in-memory file holding the given bytes, positioned at its start.
int memory_file(const char* label, const void* data, std::size_t size) {
  int fd = memfd_create(label, 0);
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) ::abort();
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);  // the echo and the messages go to the screen
  ::close(null);
  channels_init();
  workspace_allocate(w, mdim);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int file = memory_file("data", data, size);
  std::string answer = "/proc/self/fd/" + std::to_string(file) + "\n";
  int keyboard = memory_file("keyboard", answer.data(), answer.size());
  ::dup2(keyboard, 0);
  ::close(keyboard);
  channels_reset();
  int n = 0, p = 0, m = 0;
  try {
    readdata(n, p, m, mdim, w.y, w.x, 2, 6);
  } catch (const run_ended&) {
  }
  channels_reset();
  ::close(file);
  return 0;
}
