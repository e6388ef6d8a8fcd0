// The state that searches and extractions share for a whole run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
  /// How a search opens the file it is given: by its name when empty; a
  /// folder's file the way its folder's walk listed it (FolderWalk::Open).
  std::function<CheckedFile()> OpenSource;
  /// The searched file as the last search left it; what reads it again
  /// later by the same name (an extraction) opens it only while it is
  /// still this file (CheckedFile::OpenUnchanged). Empty before a search,
  /// and after one that could not open its file.
  std::optional<FileIdentity> Searched;
  /// The name the last search was given: only a later read by that name
  /// is held to Searched.
  std::string SearchedName;
  /// The searched file's length (st_size: 0 for a device) when the last
  /// search began and when its walk ended (the same when it ended early
  /// with an error).
  std::int64_t SizeAtStart = 0;
  std::int64_t SizeAtEnd = 0;
};

}  // namespace tolvane
