#include "kernels/run_control.h"

#include <cstdlib>

namespace {

void default_stop(const char*, int) { std::abort(); }
void default_pause(const char*) {}

run_policy current{default_stop, default_pause};

}  // namespace

void set_run_policy(const run_policy& policy) { current = policy; }

void stop_run(const char* message, int status) {
  current.stop(message, status);
  std::abort();  // a policy that returns from a stop has nowhere to go back to
}

void pause_run(const char* message) { current.pause(message); }
