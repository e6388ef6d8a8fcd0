// Save: copies the selected find into a file the user names, after the
// extension rule of SaveFileName; Save repaired writes it repaired.
#pragma once

#include <functional>
#include <string>

#include "engine/scan_state.h"
#include "listed_finds.h"
#include "ui/windows/file_dialog.h"
#include "ui/windows/form4.h"

class QComboBox;

namespace tolvane {

class SaveCommand {
 public:
  /// The source is the file chosen last in openDialog; the finds are those
  /// listed. The arguments must outlive the command; pleaseWait is used only
  /// by the runs.
  SaveCommand(ScanState& state, const FileDialog& openDialog, FileDialog& saveDialog,
              const QComboBox& waveNumbers, const ListedFinds& listed, TForm4& pleaseWait);

  /// The name the save dialog offers: the one chosen last, as the main
  /// window's Save always has, or the find's own (OfferedFileName) in the
  /// folder of the one chosen last, else the searched file's.
  enum class Offer { LastName, FindName };

  /// savebuttonClick: a cancelled dialog ends it with nothing changed. A
  /// sound of another format than a wave is saved as it is, with its
  /// format's extension.
  void Run(Offer offer);
  /// The same, the find written as SaveRepaired() writes it: a damaged wave
  /// or AIFF find as a file every reader opens, an intact one unchanged.
  void RunRepaired(Offer offer);
  /// Called with the find's number and the file's path after each save.
  void OnSaved(std::function<void(int number, const std::string& path)> saved) {
    saved_ = std::move(saved);
  }

 private:
  /// Asks for the name (offering the find's extension), then has write
  /// write the selected find into the file of that name.
  void Save(Offer offer, const std::function<void(int number, const std::string& destName)>& write);

  ScanState& state_;
  const FileDialog& openDialog_;
  FileDialog& saveDialog_;
  const QComboBox& waveNumbers_;
  const ListedFinds& listed_;
  TForm4& pleaseWait_;
  std::function<void(int number, const std::string& path)> saved_;
};

}  // namespace tolvane
