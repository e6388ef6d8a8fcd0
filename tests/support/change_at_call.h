// A file changed at an exact point of a command's work, as another program
// racing the command would change it: no sleeping and hoping that the
// command is where it should be.
#pragma once

#include <functional>
#include <string>

#include "io/sys_calls.h"

namespace tolvane::testing {

/// While it lives, change runs once, just before the nth call of the kind
/// through the system-call seam: an open of a file named name (open or
/// openat, by its last component), or a read (pread) of any file. Only one
/// may live at a time.
class ChangeAtCall {
 public:
  enum class Call { Open, Read };

  ChangeAtCall(Call call, int nth, std::function<void()> change, std::string name = {});
  ChangeAtCall(const ChangeAtCall&) = delete;
  ChangeAtCall& operator=(const ChangeAtCall&) = delete;

  /// Whether change has run.
  bool Changed() const;

 private:
  sys::ScopedSysCalls calls_;
};

}  // namespace tolvane::testing
