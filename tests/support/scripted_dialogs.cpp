/*
 * Stands in for the user: each call records its parent window and what it was given, and the
 * asking ones then take the next answer from their own queue. The three path dialogs share Answer,
 * while the question about taken names has a queue of another type and repeats the same steps.
 * Errors and summaries need no answer and are just recorded.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace tolvane::testing {
namespace {

std::optional<QString> Answer(std::deque<std::optional<QString>>& script, const char* dialog) {
  if (script.empty()) {
    // Marks the test as failed without ending it; the cancel that follows lets the program carry
    // on instead of waiting for an answer.
    ADD_FAILURE() << "the program ran an unexpected " << dialog << " dialog";
    return std::nullopt;
  }
  // Both values are taken before pop_front destroys the entry. An empty name in the script is
  // returned as an answer and is not a cancel.
  const bool cancel = !script.front().has_value();
  const QString name = script.front().value_or(QString());
  script.pop_front();
  if (cancel) return std::nullopt;
  return name;
}

}  // namespace

std::optional<QString> ScriptedDialogs::AskOpenFile(QWidget* parent, const QString& current) {
  parents.push_back(parent);
  // Recorded before the script is consulted, so even an unexpected dialog leaves its trace.
  openOffered.push_back(current);
  return Answer(openAnswers, "open");
}

std::optional<QString> ScriptedDialogs::AskSaveFile(QWidget* parent, const QString& current,
                                                    const QString& extension) {
  parents.push_back(parent);
  saveOffered.push_back(current);
  saveExtensions.push_back(extension);
  return Answer(saveAnswers, "save");
}

std::optional<QString> ScriptedDialogs::AskFolder(QWidget* parent, const QString& current) {
  parents.push_back(parent);
  folderOffered.push_back(current);
  return Answer(folderAnswers, "folder");
}

void ScriptedDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text,
                                const QString& explanation) {
  parents.push_back(parent);
  errors.push_back({caption, text, parent, explanation});
}

Dialogs::Taken ScriptedDialogs::AskTaken(QWidget* parent, const QString&, int taken, int total) {
  parents.push_back(parent);
  takenAsked.emplace_back(taken, total);
  if (takenAnswers.empty()) {
    ADD_FAILURE() << "the program asked an unexpected question about taken names";
    return Taken::Cancel;
  }
  // Copied out first, because pop_front ends the life of what front() refers to.
  const Taken answer = takenAnswers.front();
  takenAnswers.pop_front();
  return answer;
}

void ScriptedDialogs::ShowSummary(QWidget* parent, const QString&, const QString& text,
                                  const QList<SummaryRow>& rows) {
  parents.push_back(parent);
  summaries.push_back(text);
  // Replaces the rows of an earlier summary, whereas the texts pile up.
  summaryRows = rows;
}

}  // namespace tolvane::testing
