// The state that searches and extractions share for a whole run.
#pragma once

#include <atomic>

#include "base/wave_table.h"
#include "io/checked_file.h"

namespace tolvane {

/// One per program run (and one per test). Searches fill Waves; extraction
/// reads it. SourceFile is open only inside a search or an extraction.
struct ScanState {
  WaveTable Waves;
  CheckedFile SourceFile;
  /// Set by the user's Stop from inside Pump(), or by a signal handler in
  /// the CLI (hence atomic). The alternate search reads it at every pass, the
  /// original one before each block it reads (the window program hides Stop
  /// for that method, so there it never stops). Whoever starts a search
  /// clears it.
  std::atomic<bool> StopRequested = false;
};

}  // namespace tolvane
