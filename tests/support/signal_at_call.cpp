/*
 * Swaps the read and write entries of the call table for wrappers that count down one kind of call
 * and raise the signal as the count reaches zero, before forwarding.
 */
#include "support/signal_at_call.h"

#include <csignal>

namespace tolvane::testing {
namespace {

// The table holds plain function pointers, so what they need lives here.
sys::Calls real;
SignalAtCall::Call counted = SignalAtCall::Call::Read;
int left = 0;
int toRaise = 0;

void Counted(SignalAtCall::Call call) {
  // With left at 3, the third matching call raises; left then stays 0, so later calls just pass
  // through.
  if (call == counted && left > 0 && --left == 0) std::raise(toRaise);
}

ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
  Counted(SignalAtCall::Call::Read);
  return real.pread(fd, buffer, count, offset);
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
  Counted(SignalAtCall::Call::Write);
  return real.write(fd, buffer, count);
}

sys::Calls Counting(SignalAtCall::Call call, int nth, int signal) {
  // Saved before calls_ installs the wrappers, which forward through it.
  real = sys::Active();
  counted = call;
  left = nth;
  toRaise = signal;
  sys::Calls calls = real;
  calls.pread = &Pread;
  calls.write = &Write;
  return calls;
}

}  // namespace

SignalAtCall::SignalAtCall(Call call, int nth, int signal) : calls_(Counting(call, nth, signal)) {}

bool SignalAtCall::Raised() const { return left == 0; }

}  // namespace tolvane::testing
