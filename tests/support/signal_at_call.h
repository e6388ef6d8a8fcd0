// A signal at an exact point of a command's work, for the CLI's in-process
// tests: no sleeping and hoping that the command is where it should be.
#pragma once

#include "io/sys_calls.h"

namespace tolvane::testing {

/// While it lives, the checked-file layer reads files instead of mapping
/// them, and its nth read (read or pread, counted together) or its nth
/// write raises signal just before the call is made. Only one may live at a
/// time; the command under test must have its handler in place by then.
class SignalAtCall {
 public:
  enum class Call { Read, Write };

  SignalAtCall(Call call, int nth, int signal);
  SignalAtCall(const SignalAtCall&) = delete;
  SignalAtCall& operator=(const SignalAtCall&) = delete;

  /// Whether the signal was raised.
  bool Raised() const;

 private:
  sys::ScopedSysCalls calls_;
};

}  // namespace tolvane::testing
