// A run policy for tests of the kernels and the analysis: a stop throws run_stopped
// (message and status), a pause is recorded and the computation goes on, or throws
// run_paused when the test declines it. Installed for one scope; the previous policy
// (abort and go on) comes back afterwards.
#pragma once

#include <string>
#include <vector>

#include "kernels/run_control.h"

struct run_stopped {
  std::string message;
  int status;
};
struct run_paused {
  std::string message;
};

class recording_policy {
 public:
  explicit recording_policy(bool decline_pauses = false);
  ~recording_policy();
  recording_policy(const recording_policy&) = delete;
  recording_policy& operator=(const recording_policy&) = delete;
  // The messages of the pauses met so far, in order.
  const std::vector<std::string>& pauses() const;
};
