// How a search command ends: its failure, if any, and the closing lines on
// stderr that the table's scan and the unlimited scan share.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "base/wave_table.h"
#include "failure.h"
#include "options.h"

namespace tolvane::cli {

/// Runs search; the tolvane::Error or NotAFileError it raises becomes the
/// failure returned, explained with the count waves holds then.
std::optional<Failure> Attempt(const std::function<void()>& search, const Options& options,
                               const WaveTable& waves);

/// The line naming --unlimited, when the table's limits ended a search
/// (limitHit) or the table kept only MaxWaves of finds finds.
void NoteUnlimited(std::ostream& err, bool limitHit, std::uint64_t finds);

/// Reports failure or the stop on err and returns the exit status: 1 after a
/// failure, 130 when stopped, else 0 (and 1 whenever out cannot be written).
int FinishScan(std::ostream& out, std::ostream& err, const std::optional<Failure>& failure,
               bool stopped);

}  // namespace tolvane::cli
