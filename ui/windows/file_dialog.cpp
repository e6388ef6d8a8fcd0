/*
 * Puts the open or save question to Dialogs and keeps the answer in fileName_, which is both the
 * name offered next and the one callers read.
 */
#include "file_dialog.h"

#include <QFile>
#include <QWidget>

namespace tolvane {

FileDialog::FileDialog(Kind kind, Dialogs& dialogs, QWidget* owner, const char* objectName)
    : QObject(owner), kind_(kind), dialogs_(dialogs), owner_(owner) {
  setObjectName(QString::fromLatin1(objectName));
}

bool FileDialog::Execute() {
  const std::optional<QString> chosen = kind_ == Kind::Open
                                            ? dialogs_.AskOpenFile(owner_, fileName_)
                                            : dialogs_.AskSaveFile(owner_, fileName_, extension_);
  // A cancel leaves fileName_ alone, so LocalFileName still gives the earlier choice.
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

std::string FileDialog::LocalFileName() const { return QFile::encodeName(fileName_).toStdString(); }

}  // namespace tolvane
