/*
 * Runs command handlers and turns what they throw into one error box, so callers continue normally
 * after a failure.
 */
#include "error_box.h"

#include <exception>

#include "base/errors.h"

namespace tolvane {

ErrorBox::ErrorBox(Dialogs& dialogs, QString caption)
    : dialogs_(dialogs), caption_(std::move(caption)) {}

void ErrorBox::Guard(const std::function<void()>& handler) noexcept {
  std::string text;
  std::string explanation;
  try {
    handler();
    // Success leaves here; the ShowError below is reached only after a caught exception.
    return;
  } catch (const Error& error) {
    text = MessageText(error.what());
    try {
      // The files are asked for only now, after the failure; without a provider an empty
      // CommandFiles is used.
      explanation = Explain(error, files_ ? files_() : CommandFiles{});
    } catch (...) {
      // Without the explanation the German text still says what failed.
    }
  } catch (const std::exception& error) {
    text = MessageText(error.what());
  } catch (...) {
    text = MessageText("Unbekannter Fehler");
  }
  dialogs_.ShowError(owner_, caption_, QString::fromStdString(text),
                     QString::fromStdString(explanation));
}

void ErrorBox::Refuse(const QString& text) { dialogs_.ShowError(owner_, caption_, text); }

}  // namespace tolvane
