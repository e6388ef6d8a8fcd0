/*
 * Forks a child that drops root, runs the body there and hands its result back through the exit
 * status.
 */
#include "support/unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tolvane::testing {

int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    int result = -1;
    // The group goes first: once the user is dropped, setgid would be refused.
    if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      try {
        result = body();
      } catch (...) {
        result = -1;
      }
    }
    ::_exit(result & 0xFF);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  // An exit status keeps 8 bits, so -1 travels as 255 and usable results are 0 to 254.
  return code == 0xFF ? -1 : code;
}

}  // namespace tolvane::testing
