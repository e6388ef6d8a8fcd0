/*
 * Asks for a target name, completes its extension and extracts the selected find from the file
 * held by the open dialog. The saved_ callback runs only if extraction did not throw.
 */
#include "save_command.h"

#include <QFile>

#include "save_file_name.h"
#include "scan/extract_chunk.h"
#include "selected_find.h"

namespace tolvane {

SaveCommand::SaveCommand(ScanState& state, const FileDialog& openDialog, FileDialog& saveDialog,
                         const QComboBox& waveNumbers, TForm4& pleaseWait)
    : state_(state),
      openDialog_(openDialog),
      saveDialog_(saveDialog),
      waveNumbers_(waveNumbers),
      pleaseWait_(pleaseWait) {}

void SaveCommand::Run() {
  if (!saveDialog_.Execute()) return;
  {
    const ShownWhile pleaseWait(pleaseWait_);
    PumpEvents();
    // The completed name goes back into the dialog, so the extraction, the callback and the next
    // run use it.
    saveDialog_.SetFileName(QFile::decodeName(SaveFileName(saveDialog_.LocalFileName()).c_str()));
    ExtractChunk(state_, openDialog_.LocalFileName(), SelectedWaveNumber(waveNumbers_),
                 saveDialog_.LocalFileName());
  }
  if (saved_) saved_(SelectedWaveNumber(waveNumbers_), saveDialog_.LocalFileName());
  PumpEvents();
}

}  // namespace tolvane
