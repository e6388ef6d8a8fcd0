// File > Save all... and the Finds window's Save all... and Save
// selected...: finds into a folder the user chooses, named as tolvane-cli
// extract --all names them, with a window counting them and a Stop button,
// and at the end one summary of what was saved, skipped and failed.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/scan_state.h"
#include "listed_finds.h"
#include "save/save_finds.h"
#include "ui/windows/busy_state.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/file_dialog.h"

class QWidget;

namespace tolvane {

class SavingWindow;

class SaveAllCommand {
 public:
  /// The dialogs and the counting window run over owner; the source is the
  /// file chosen last in openDialog, the finds those listed. The arguments
  /// must outlive the command.
  SaveAllCommand(ScanState& state, Dialogs& dialogs, QWidget& owner, const FileDialog& openDialog,
                 const ListedFinds& listed, BusyState& busy);

  /// Whether a find inside an archive member is saved below the member's
  /// folders in the folder chosen (MemberFolders), or in it.
  enum class Folders { Flat, Kept };

  /// Saves every listed find, each in its format.
  void Run(Folders folders);
  /// Saves the listed finds of these numbers, in this order.
  void RunSelected(const std::vector<int>& numbers, Folders folders);
  /// The window the dialogs and the summary open over from now on.
  void SetOwner(QWidget& owner) { owner_ = &owner; }
  /// The folder chosen last; empty before the first.
  const QString& Folder() const { return folder_; }
  /// Called with the find's number and the file's path after each find saved.
  void OnSaved(std::function<void(int number, const std::string& path)> saved) {
    saved_ = std::move(saved);
  }

 private:
  /// Asks for the folder; when it holds some of the names already, whether
  /// to replace them, skip them or do nothing. Then saves the finds, busy
  /// meanwhile, until done or stopped (the file under way removed), and
  /// shows the summary. A cancel ends it with nothing changed; what keeps
  /// any find from being saved (the source cannot be read, the folder cannot
  /// be made) leaves as an error.
  void Save(ChosenFinds finds);

  ScanState& state_;
  Dialogs& dialogs_;
  QWidget* owner_;
  const FileDialog& openDialog_;
  const ListedFinds& listed_;
  BusyState& busy_;
  SavingWindow* window_;
  /// The folder chosen last, offered again.
  QString folder_;
  std::function<void(int number, const std::string& path)> saved_;
};

}  // namespace tolvane
