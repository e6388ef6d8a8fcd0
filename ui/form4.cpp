/*
 * Builds a small window of fixed size with one label; its behaviour comes from ProgressWindow.
 */
#include "form4.h"

#include "window_layout.h"

namespace tolvane {

TForm4::TForm4(const QWidget& mainWindow, ErrorBox& errorBox)
    : ProgressWindow(mainWindow, errorBox, "Form4", QStringLiteral("please wait")) {
  AddLabel(this, "Label1", {17, 7}, QStringLiteral("Extracting wav"));
  FixClientSize(*this, {104, 27});
}

}  // namespace tolvane
