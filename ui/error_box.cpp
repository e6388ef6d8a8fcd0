/*
 * Runs a handler and turns an exception it throws into an error dialog under the caption set at
 * construction.
 */
#include "error_box.h"

#include <exception>

#include "scan/errors.h"

namespace tolvane {

ErrorBox::ErrorBox(Dialogs& dialogs, QString caption)
    : dialogs_(dialogs), caption_(std::move(caption)) {}

void ErrorBox::Guard(const std::function<void()>& handler) noexcept {
  std::string text;
  try {
    handler();
    return;
  } catch (const std::exception& error) {  // tolvane::Error included
    text = MessageText(error.what());
  } catch (...) {
    text = MessageText("Unbekannter Fehler");
  }
  // Reached only after an exception, since a normal handler returns above.
  dialogs_.ShowError(owner_, caption_, QString::fromStdString(text));
}

}  // namespace tolvane
