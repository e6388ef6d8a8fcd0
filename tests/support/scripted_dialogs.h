// The dialog seam for tests: answers from a script instead of blocking on
// the user, and a record of what the program asked and showed.
#pragma once

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "ui/windows/dialogs.h"

namespace tolvane::testing {

class ScriptedDialogs final : public Dialogs {
 public:
  struct ShownError {
    QString caption;
    QString text;
    QWidget* parent;
    QString explanation;
  };

  /// The answers of the coming open and save dialogs, in order; std::nullopt
  /// cancels. A dialog asked for beyond the script fails the test and cancels.
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<QString>> folderAnswers;

  /// The window each dialog and box opened over, in order.
  std::vector<QWidget*> parents;
  /// The names the dialogs offered, one per dialog run, in order.
  std::vector<QString> openOffered;
  std::vector<QString> saveOffered;
  /// The extension each save dialog offered the files of.
  std::vector<QString> saveExtensions;
  std::vector<QString> folderOffered;
  std::vector<ShownError> errors;
  /// The answers of the coming questions about taken names; one beyond the
  /// script fails the test and cancels. What they asked: taken of total.
  std::deque<Taken> takenAnswers;
  std::vector<std::pair<int, int>> takenAsked;
  /// The summaries shown, their text and the rows of the last one.
  QStringList summaries;
  QList<SummaryRow> summaryRows;

  std::optional<QString> AskOpenFile(QWidget* parent, const QString& current) override;
  std::optional<QString> AskSaveFile(QWidget* parent, const QString& current,
                                     const QString& extension) override;
  std::optional<QString> AskFolder(QWidget* parent, const QString& current) override;
  void ShowError(QWidget* parent, const QString& caption, const QString& text,
                 const QString& explanation = {}) override;
  Taken AskTaken(QWidget* parent, const QString& folder, int taken, int total) override;
  void ShowSummary(QWidget* parent, const QString& caption, const QString& text,
                   const QList<SummaryRow>& rows) override;
};

}  // namespace tolvane::testing
