// File > Save all...: every listed find into a folder the user chooses,
// named as tolvane-cli extract --all names them.
#pragma once

#include <QString>

#include "busy_state.h"
#include "dialogs.h"
#include "file_dialog.h"
#include "form4.h"
#include "scan/scan_state.h"

class QWidget;

namespace tolvane {

class SaveAllCommand {
 public:
  /// The folder dialog runs over owner; the source is the file chosen last
  /// in openDialog. The arguments must outlive the command; pleaseWait is
  /// used only by Run.
  SaveAllCommand(ScanState& state, Dialogs& dialogs, QWidget& owner, const FileDialog& openDialog,
                 TForm4& pleaseWait, BusyState& busy);

  /// Saves the finds stored in the table, busy meanwhile, with the
  /// please-wait window counting them. Refuses, writing nothing, when any of
  /// the names is taken in the folder: the error box lists them, and the
  /// user picks another folder (an empty one always works). A find that
  /// fails leaves no file and the others are saved; the first failure is
  /// shown at the end. A cancelled dialog ends it with nothing changed.
  void Run();

 private:
  ScanState& state_;
  Dialogs& dialogs_;
  QWidget& owner_;
  const FileDialog& openDialog_;
  TForm4& pleaseWait_;
  BusyState& busy_;
  /// The folder chosen last, offered again.
  QString folder_;
};

}  // namespace tolvane
