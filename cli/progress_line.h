// One line of progress on stderr, redrawn in place, for a person watching:
// only when stderr is a terminal, and at most ten times a second.
#pragma once

#include <chrono>

namespace tolvane::cli {

class ProgressLine {
 public:
  /// While one lives, no progress line is drawn (files searched side by
  /// side would draw over one another).
  class Silenced {
   public:
    Silenced();
    ~Silenced();
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;
  };

  ProgressLine();
  /// Clears the line, so that what is printed next starts on a clean one.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Whether Show() would draw: stderr is a terminal and the last drawing
  /// is old enough. Lets a caller skip making a text nobody sees.
  bool Due() const;
  /// Draws text in place of the line; text should come from a Due() check.
  void Show(const char* text);

 private:
  const bool enabled_;
  std::chrono::steady_clock::time_point shown_{};
};

}  // namespace tolvane::cli
