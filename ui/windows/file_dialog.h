// The main window's open and save dialogs as components that remember the
// name chosen last: the next run of the dialog offers it again, and Save and
// Play take the searched file's name from the open dialog.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "dialogs.h"

class QWidget;

namespace tolvane {

class FileDialog : public QObject {
 public:
  enum class Kind { Open, Save };

  /// A child of owner named objectName; FileName() is empty at first.
  FileDialog(Kind kind, Dialogs& dialogs, QWidget* owner, const char* objectName);

  /// Runs the dialog over owner, offering FileName(). True when the user chose
  /// a name, which FileName() then holds; a cancel keeps the previous one.
  bool Execute();

  /// The window the dialog runs over from now on.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  /// The extension a save dialog offers the files of ("wav" until set).
  void SetExtension(const QString& extension) { extension_ = extension; }

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  /// FileName() in the file system's encoding, as the core takes names.
  std::string LocalFileName() const;

 private:
  Kind kind_;
  Dialogs& dialogs_;
  QWidget* owner_;
  QString fileName_;
  QString extension_ = QStringLiteral("wav");
};

}  // namespace tolvane
