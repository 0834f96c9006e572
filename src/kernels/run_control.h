// How a computation ends the run or pauses it. Kernels and the analysis report a stop
// or a pause here; the front end decides what that means by installing a policy once,
// before any computation: the console writes its texts and exits, another front end
// may raise an error or go on. Without a policy a stop aborts and a pause goes on.
#pragma once

// Exit statuses of the programs.
constexpr int status_normal = 0;   // the run went to its end
constexpr int status_signal = 1;   // interrupt, termination request, console not opened
constexpr int status_io = 2;       // input/output failure (or a usage error)
constexpr int status_stopped = 3;  // stopped on bad data or a numerical failure

struct run_policy {
  // Ends the run with status; message is the kernel's text, or nullptr. Must not return
  // (it exits or throws).
  void (*stop)(const char* message, int status);
  // Suspends the run; returns to go on, or ends the run without returning.
  void (*pause)(const char* message);
};

// Installs the policy; called once at start, before any thread is started.
void set_run_policy(const run_policy& policy);

// Ends the run through the installed policy.
[[noreturn]] void stop_run(const char* message, int status);
// Pauses through the installed policy; returns when the run goes on.
void pause_run(const char* message);
