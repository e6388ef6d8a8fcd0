/*
 * Writes the selected find into one file the user names, as it is or repaired. The two runs differ
 * only in the write function they hand to Save, which sets up the dialog, settles the final name
 * and then calls it. The save dialog itself keeps the name between runs, so Save must put the old
 * one back after a cancel.
 */
#include "save_command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "save/repair_find.h"
#include "save_file_name.h"
#include "selected_find.h"

namespace tolvane {

SaveCommand::SaveCommand(ScanState& state, const FileDialog& openDialog, FileDialog& saveDialog,
                         const QComboBox& waveNumbers, const ListedFinds& listed,
                         TForm4& pleaseWait)
    : state_(state),
      openDialog_(openDialog),
      saveDialog_(saveDialog),
      waveNumbers_(waveNumbers),
      listed_(listed),
      pleaseWait_(pleaseWait) {}

void SaveCommand::Run(Offer offer) {
  Save(offer, [this](int number, const std::string& destName) {
    ExtractListed(state_, openDialog_.LocalFileName(), listed_, number, destName);
  });
}

void SaveCommand::RunRepaired(Offer offer) {
  Save(offer, [this](int number, const std::string& destName) {
    ExtractRepairedAt(state_, openDialog_.LocalFileName(), listed_.Place(number).offset, destName);
  });
}

void SaveCommand::Save(Offer offer,
                       const std::function<void(int number, const std::string& destName)>& write) {
  const int number = SelectedWaveNumber(waveNumbers_);
  const std::string_view extension = FormatExtension(listed_.Format(number));
  // The dialog gets the extension without its dot: ".wav" becomes "wav".
  saveDialog_.SetExtension(QString::fromLatin1(extension.substr(1)));
  // A cancel leaves the name chosen last as it was.
  const QString last = saveDialog_.FileName();
  if (offer == Offer::FindName) {
    const QDir folder = QFileInfo(last.isEmpty() ? openDialog_.FileName() : last).dir();
    saveDialog_.SetFileName(folder.filePath(QFile::decodeName(
        OfferedFileName(openDialog_.LocalFileName(), listed_.Place(number), extension).c_str())));
  }
  if (!saveDialog_.Execute()) {
    saveDialog_.SetFileName(last);
    return;
  }
  {
    const ShownWhile pleaseWait(pleaseWait_);
    PumpEvents();
    // The name is settled before writing and stored back in the dialog, so the write, the callback
    // and the next offer all use the same one.
    saveDialog_.SetFileName(
        QFile::decodeName(SaveFileName(saveDialog_.LocalFileName(), extension).c_str()));
    write(number, saveDialog_.LocalFileName());
  }
  // Reached only when the write did not throw.
  if (saved_) saved_(number, saveDialog_.LocalFileName());
  PumpEvents();
}

}  // namespace tolvane
