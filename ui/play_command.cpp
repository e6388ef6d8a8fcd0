#include "play_command.h"

#include "scan/extract_chunk.h"
#include "selected_find.h"

namespace tolvane {

PlayCommand::PlayCommand(ScanState& state, const FileDialog& openDialog,
                         const QComboBox& waveNumbers, TForm4& pleaseWait)
    : state_(state), openDialog_(openDialog), waveNumbers_(waveNumbers), pleaseWait_(pleaseWait) {}

void PlayCommand::Run() {
  std::string copy;
  {
    const ShownWhile pleaseWait(pleaseWait_);
    PumpEvents();
    // The player may still hold the file that the copy rewrites.
    if (playerOpen_) player_.Close();
    PumpEvents();
    copy = tempDir_.FilePath("temp.wav");
    ExtractChunk(state_, openDialog_.LocalFileName(), SelectedWaveNumber(waveNumbers_), copy);
  }
  PumpEvents();
  // What the player cannot play is silence, not an error for the user:
  // whatever fails here (MediaError above all) is swallowed.
  try {
    player_.SetFileName(copy);
    player_.Open();
    player_.Play();
    playerOpen_ = true;
  } catch (const std::exception&) {
  }
}

void PlayCommand::Shutdown() noexcept {
  if (playerOpen_) player_.Close();
  // With the directory, and the leftovers of copies that crashed. What is
  // missing or cannot be deleted is left alone without a word.
  tempDir_.Remove();
}

}  // namespace tolvane
