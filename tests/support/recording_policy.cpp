/*
 * Turns stops into exceptions and logs pauses for as long as a recording_policy lives. The log and
 * the decline flag belong to the process, not to the object, so constructing another policy clears
 * the log.
 */
#include "support/recording_policy.h"

namespace {

std::vector<std::string> pause_log;
bool declining = false;

void stop_throws(const char* message, int status) {
  throw run_stopped{message ? message : "", status};
}

void pause_records(const char* message) {
  pause_log.push_back(message ? message : "");
  // Logged before the throw, so pauses() also lists a declined pause.
  if (declining) throw run_paused{message ? message : ""};
}

void abort_stop(const char*, int) { __builtin_trap(); }
void pause_goes_on(const char*) {}

}  // namespace

recording_policy::recording_policy(bool decline_pauses) {
  pause_log.clear();
  declining = decline_pauses;
  set_run_policy({stop_throws, pause_records});
}

recording_policy::~recording_policy() { set_run_policy({abort_stop, pause_goes_on}); }

const std::vector<std::string>& recording_policy::pauses() const { return pause_log; }
