// The main window's one busy state. While a long command (a search, Save
// all) works and lets the user interface run between its steps, the
// commands that would use the file handle and the table it holds (Open,
// Play, Save, Save all, a dropped file) are unavailable, and a close of the
// main window runs its close handler at once but leaves the window on
// screen until the command has ended; the program then ends.
#pragma once

namespace tolvane {

class BusyState {
 public:
  virtual void SetBusy(bool busy) = 0;
  virtual bool IsBusy() const = 0;
  /// Whether the main window has been closed: the program ends once the
  /// command under way returns, which then asks and shows nothing more.
  virtual bool Closing() const = 0;

 protected:
  ~BusyState() = default;
};

/// Busy for the lifetime of the object, and no longer, also when the
/// command fails.
class BusyWhile {
 public:
  explicit BusyWhile(BusyState& state) : state_(state) { state_.SetBusy(true); }
  ~BusyWhile() { state_.SetBusy(false); }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  BusyState& state_;
};

}  // namespace tolvane
