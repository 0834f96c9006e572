#include "batch/progress.h"

#include <cstdio>

std::string progress_bar::update(long done, long total, double seconds) {
  if (!terminal_ || total <= 0 || seconds < delay_) return "";
  if (done > total) done = total;
  if (done < 0) done = 0;
  // Redrawn when the percentage moves, so a fast run does not flood the terminal.
  const int percent = static_cast<int>(done * 100 / total);
  if (shown_ && percent == percent_) return "";
  const int filled = static_cast<int>(done * width / total);
  char line[160];
  std::snprintf(line, sizeof line, "canordo-batch: permutations [%s%s] %3d%% (%ld/%ld)",
                std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(width - filled), '.').c_str(), percent, done, total);
  std::string text = "\r" + std::string(line);
  // A shorter line than the last would leave its end on the screen.
  const std::size_t length = text.size() - 1;
  if (length < length_) text += std::string(length_ - length, ' ');
  length_ = length;
  shown_ = true;
  percent_ = percent;
  return text;
}

std::string progress_bar::finish() {
  if (!shown_) return "";
  shown_ = false;
  return "\r" + std::string(length_, ' ') + "\r";
}
