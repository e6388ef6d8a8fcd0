// The modal dialogs the commands need, behind one seam: the program uses
// QtDialogs, tests a scripted fake that answers without blocking.
#pragma once

#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace tolvane {

class Dialogs {
 public:
  /// What to do with the files a folder holds under names about to be saved.
  enum class Taken { Replace, Skip, Cancel };
  /// One line of a summary's list: which find, the name it was to have, and
  /// why it failed.
  struct SummaryRow {
    QString find;
    QString name;
    QString reason;
    bool operator==(const SummaryRow&) const = default;
  };

  virtual ~Dialogs() = default;

  /// Asks for a file to search; current fills the name box. nullopt when
  /// cancelled. A name of a file that does not exist is returned as well.
  virtual std::optional<QString> AskOpenFile(QWidget* parent, const QString& current) = 0;
  /// Asks for the name to save a find under, offering the files of its
  /// extension ("wav"); current fills the name box. nullopt when cancelled.
  /// An existing file is chosen without a question.
  virtual std::optional<QString> AskSaveFile(QWidget* parent, const QString& current,
                                             const QString& extension) = 0;
  /// Asks for a folder to save several waves into, starting in current.
  /// nullopt when cancelled.
  virtual std::optional<QString> AskFolder(QWidget* parent, const QString& current) = 0;
  /// Shows an error application-modally with the stop icon and one OK
  /// button, centred over parent (the main window; the screen when null),
  /// and returns when the user has closed it. explanation, when not empty,
  /// goes below text, as a line of its own in smaller print.
  virtual void ShowError(QWidget* parent, const QString& caption, const QString& text,
                         const QString& explanation = {}) = 0;
  /// Asks whether to replace or skip the taken of total files whose names
  /// folder holds already; Cancel when the user closes the question.
  virtual Taken AskTaken(QWidget* parent, const QString& folder, int taken, int total) = 0;
  /// Shows the outcome of a long command with the information icon, below
  /// it rows as a list (however many, the box stays within the screen and
  /// the list scrolls), and one OK button; returns when the user has closed
  /// it.
  virtual void ShowSummary(QWidget* parent, const QString& caption, const QString& text,
                           const QList<SummaryRow>& rows) = 0;
};

}  // namespace tolvane
