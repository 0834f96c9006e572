// The progress bar of the permutation tests on standard error. Short runs and output that
// is not a terminal see nothing: the bar appears only on a terminal, once the work has
// gone on for longer than a delay, and is erased at the end so that the next line starts
// clean. The texts are returned rather than written, so that they can be checked.
#pragma once

#include <string>

class progress_bar {
 public:
  // terminal: standard error is a terminal; delay: seconds before the bar may appear.
  explicit progress_bar(bool terminal, double delay = 1.0) : terminal_(terminal), delay_(delay) {}

  // The text to write when `done` of `total` steps are done `seconds` after the start:
  // the bar redrawn over itself ("\r..."), or "" when nothing changes on the screen.
  std::string update(long done, long total, double seconds);

  // The text that erases the bar and returns to the start of its line; "" if none was shown.
  std::string finish();

  static constexpr int width = 30;  // characters of the bar itself

 private:
  bool terminal_;
  double delay_;
  bool shown_ = false;
  int percent_ = -1;        // last drawn
  std::size_t length_ = 0;  // characters of the last line drawn
};
