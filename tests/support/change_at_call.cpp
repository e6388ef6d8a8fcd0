/*
 * Routes open, openat and pread through one countdown, which runs a stored function when it
 * reaches zero, before the real call goes ahead. The constructor fills this state and builds the
 * table before handing it to calls_. The state is shared by the whole file, so a second object
 * would overwrite the first one's count.
 */
#include "support/change_at_call.h"

#include <filesystem>
#include <utility>

namespace tolvane::testing {
namespace {

// The table holds plain function pointers, so what they need lives here.
sys::Calls real;
ChangeAtCall::Call counted = ChangeAtCall::Call::Open;
std::string named;
int left = 0;
std::function<void()> pending;

void Count(ChangeAtCall::Call call, const char* path = nullptr) {
  if (call != counted || left == 0) return;
  if (path != nullptr && std::filesystem::path(path).filename() != named) return;
  // With nth 2, the first match leaves 1 and the second runs the change. The count is already 0 by
  // then, so opens and reads made by the change itself are not counted.
  if (--left == 0) std::exchange(pending, {})();
}

int Open(const char* path, int flags, mode_t mode) {
  Count(ChangeAtCall::Call::Open, path);
  return real.open(path, flags, mode);
}

int OpenAt(int dir, const char* path, int flags, mode_t mode) {
  Count(ChangeAtCall::Call::Open, path);
  return real.openat(dir, path, flags, mode);
}

ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
  Count(ChangeAtCall::Call::Read);
  return real.pread(fd, buffer, count, offset);
}

sys::Calls Changing(ChangeAtCall::Call call, int nth, std::function<void()> change,
                    std::string name) {
  real = sys::Active();
  counted = call;
  left = nth;
  pending = std::move(change);
  named = std::move(name);
  sys::Calls calls = real;
  calls.open = &Open;
  calls.openat = &OpenAt;
  calls.pread = &Pread;
  return calls;
}

}  // namespace

ChangeAtCall::ChangeAtCall(Call call, int nth, std::function<void()> change, std::string name)
    : calls_(Changing(call, nth, std::move(change), std::move(name))) {}

bool ChangeAtCall::Changed() const { return left == 0; }

}  // namespace tolvane::testing
