// Fuzz target: one input is what the keyboard types; answers and file names are
// read from it in a fixed pattern until the input ends the run.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "textio/channels.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
  channels_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int keyboard = memfd_create("keyboard", 0);
  if (size > 0 && ::write(keyboard, data, size) != static_cast<ssize_t>(size)) ::abort();
  ::lseek(keyboard, 0, SEEK_SET);
  ::dup2(keyboard, 0);
  ::close(keyboard);
  channels_reset();
  try {
    std::string name;
    int v = 0;
    for (int k = 0;; ++k) {
      if (k % 4 == 3)
        read_file_name(name);
      else
        read_answer(v);
    }
  } catch (const run_ended&) {
  }
  channels_reset();
  return 0;
}
