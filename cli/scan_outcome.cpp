/*
 * Turns the end of a search into console lines and an exit status. Attempt converts the two
 * expected exception types into a Failure, which FinishScan prints before it picks the status; any
 * other exception passes through to the caller.
 */
#include "scan_outcome.h"

#include "base/errors.h"
#include "base/explain.h"
#include "commands.h"
#include "source_check.h"

namespace tolvane::cli {

std::optional<Failure> Attempt(const std::function<void()>& search, const Options& options,
                               const WaveTable& waves) {
  try {
    search();
  } catch (const Error& error) {
    Failure failure = FailureOf(error, Explain(error, FilesOf(options), waves.WaveCount()));
    failure.tableLimit = error.Kind() == ErrorKind::Overflow && options.Limited();
    return failure;
  } catch (const NotAFileError& error) {
    return Failure{"not-a-file", std::nullopt, error.what(), "", false};
  }
  return std::nullopt;
}

void NoteUnlimited(std::ostream& err, bool limitHit, std::uint64_t finds) {
  if (limitHit) {
    err << "tolvane-cli: note: --unlimited searches without the table's limits\n";
  } else if (finds > MaxWaves) {
    // Exactly MaxWaves finds means nothing was cut, so the hint starts at one more.
    err << "tolvane-cli: note: the table holds the first " << MaxWaves << " of " << finds
        << " finds; --unlimited lists every one\n";
  }
}

int FinishScan(std::ostream& out, std::ostream& err, const std::optional<Failure>& failure,
               bool stopped) {
  // A failure outranks a stop: a search that was stopped and also failed reports the failure and
  // returns 1, not kStoppedStatus.
  if (failure) {
    err << "tolvane-cli: " << failure->text << "\n";
    if (!failure->explanation.empty()) err << "tolvane-cli: " << failure->explanation << "\n";
    return Flushed(out, err, 1);
  }
  if (stopped) err << "tolvane-cli: stopped; the finds so far are listed\n";
  return Flushed(out, err, stopped ? kStoppedStatus : 0);
}

}  // namespace tolvane::cli
