/*
 * Shows one line of text, its own or a count; after ShowCount the count stays until ShowOwnText is
 * called.
 */
#include "form4.h"

#include "window_layout.h"

namespace tolvane {
namespace {

// Shared by the constructor and ShowOwnText, so the restored text matches the first.
const QString kOwnText = QStringLiteral("Extracting wav");

}  // namespace

TForm4::TForm4(const QWidget& mainWindow, ErrorBox& errorBox)
    : ProgressWindow(mainWindow, errorBox, "Form4", QStringLiteral("please wait")) {
  label1_ = AddLabel(this, "Label1", {17, 7}, kOwnText);
  FixClientSize(*this, {104, 27});
}

void TForm4::ShowCount(int done, int total) {
  SetLabelText(*label1_, QStringLiteral("%1 of %2").arg(done).arg(total));
}

void TForm4::ShowOwnText() { SetLabelText(*label1_, kOwnText); }

}  // namespace tolvane
