// The state that searches and extractions share for a whole run.
#pragma once

#include "checked_file.h"
#include "wave_table.h"

namespace tolvane {

/// One per program run (and one per test). Searches fill Waves; extraction
/// reads it. SourceFile is open only inside a search or an extraction.
struct ScanState {
  WaveTable Waves;
  CheckedFile SourceFile;
  /// Set by the user's Stop (or Ctrl-C in the CLI) from inside Pump();
  /// only the alternate search reads it. Whoever starts a search clears it.
  bool StopRequested = false;
};

}  // namespace tolvane
