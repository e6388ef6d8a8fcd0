/*
 * Shows a running search: a count of finds, an optional Stop button and an optional progress line
 * that enlarges the window. The search drives it through the Show methods, and the only thing that
 * goes back is the StopRequested flag in the shared ScanState.
 */
#include "form3.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "controls.h"
#include "window_layout.h"

namespace tolvane {

TForm3::TForm3(const QWidget& mainWindow, ScanState& state, ErrorBox& errorBox)
    : ProgressWindow(mainWindow, errorBox, "Form3", QStringLiteral("Searching...")), state_(state) {
  AddLabel(this, "Label1", {7, 5}, QStringLiteral("please wait - searching for wavs"));
  QLabel* label2 = AddLabel(this, "Label2", {7, 21}, QStringLiteral("found:"));
  Label3 = AddLabel(this, "Label3", {40, 21}, QStringLiteral("0"));
  KeepClearOf(*Label3, *label2);
  stop_button = new QPushButton(QStringLiteral("Stop"), this);
  stop_button->setObjectName(QStringLiteral("stop_button"));
  stop_button->setGeometry(108, 20, 51, 21);
  PressOnEnter(*stop_button);
  stop_button->hide();
  FixClientSize(*this, {164, 43});
  // Taken before the progress line exists, as the size to which SetProgressVisible returns.
  compact_ = size();
  progress_ = AddLabel(this, "SearchingProgress", {7, 37}, QString());
  progress_->hide();
  ShowFocusFromTheStart(*this);
  errorBox.Connect(stop_button, &QPushButton::clicked, this, &TForm3::stop_buttonClick);
}

void TForm3::ShowFound(std::uint64_t count) { SetLabelText(*Label3, QString::number(count)); }

void TForm3::SetStopVisible(bool visible) { stop_button->setVisible(visible); }

void TForm3::SetProgressVisible(bool visible) {
  progress_->setVisible(visible);
  SetLabelText(*progress_, QString());
  // Going back to compact_ first keeps repeated calls from adding up: from 164 by 43 the window is
  // asked to become 224 by 59 each time.
  setFixedSize(compact_);
  if (visible) FixClientSize(*this, compact_ + QSize(60, 16));
}

void TForm3::ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t streams) {
  const QLocale locale;
  QString text = QStringLiteral("%1 of %2")
                     .arg(locale.formattedDataSize(done), locale.formattedDataSize(total));
  // With no streams nothing is appended; one stream gets the singular.
  if (streams == 1) text += QStringLiteral(", 1 stream");
  if (streams > 1) text += QStringLiteral(", %1 streams").arg(streams);
  SetLabelText(*progress_, text);
  // A long line widens the window; it never narrows while it is shown.
  FixClientSize(*this, size());
}

void TForm3::FormShow() {
  ProgressWindow::FormShow();
  // The window can be shown again for another search, so the previous texts are cleared.
  SetLabelText(*Label3, QStringLiteral("0"));
  SetLabelText(*progress_, QString());
}

// Only sets the flag; the click can arrive only while the search lets events run.
void TForm3::stop_buttonClick() { state_.StopRequested = true; }

}  // namespace tolvane
