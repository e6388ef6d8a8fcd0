// Save: copies the selected find into a wave file the user names, after the
// extension rule of SaveFileName.
#pragma once

#include <functional>
#include <string>

#include "file_dialog.h"
#include "form4.h"
#include "scan/scan_state.h"

class QComboBox;

namespace tolvane {

class SaveCommand {
 public:
  /// The source is the file chosen last in openDialog; the arguments must
  /// outlive the command; pleaseWait is used only by Run.
  SaveCommand(ScanState& state, const FileDialog& openDialog, FileDialog& saveDialog,
              const QComboBox& waveNumbers, TForm4& pleaseWait);

  /// savebuttonClick: a cancelled dialog ends it with nothing changed.
  void Run();
  /// Called with the find's number and the file's path after each save.
  void OnSaved(std::function<void(int number, const std::string& path)> saved) {
    saved_ = std::move(saved);
  }

 private:
  ScanState& state_;
  const FileDialog& openDialog_;
  FileDialog& saveDialog_;
  const QComboBox& waveNumbers_;
  TForm4& pleaseWait_;
  std::function<void(int number, const std::string& path)> saved_;
};

}  // namespace tolvane
