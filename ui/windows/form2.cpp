/*
 * Builds the fixed-size About box in its constructor and places it over the main window when it is
 * shown. The creation, show and button handlers run under the ErrorBox, so their exceptions are
 * reported there and do not escape into Qt.
 */
#include "form2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "controls.h"
#include "frame_placement.h"
#include "main_icon.h"
#include "window_layout.h"

namespace tolvane {
namespace {

constexpr QSize kClientSize(302, 137);

/// A label whose middle sits on the middle of the client area.
void AddCentredLabel(QWidget* parent, const char* name, int top, const QString& text) {
  QLabel* label = AddLabel(parent, name, {0, top}, text);
  // The label's width is known only once its text is set, so it is created at x 0 and then moved;
  // one 202 pixels wide ends up at x 50.
  label->move((kClientSize.width() - label->width()) / 2, top);
}

}  // namespace

TForm2::TForm2(const QWidget& mainWindow, ErrorBox& errorBox)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow),
      errorBox_(errorBox) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About Tolvane!"));
  setFont(WindowFont());
  // Closing this box does not count towards Qt's quitting when the last window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  AddLabel(this, "Label1", {56, 8}, QStringLiteral("Tolvane! Version " TOLVANE_VERSION));
  AddLabel(this, "Label2", {56, 24}, QStringLiteral("\u00a9 2026 the Tolvane! developers"));
  AddCentredLabel(this, "Label3", 48,
                  QStringLiteral("Read the readme.txt - Lies die Liesmich.txt Datei"));
  AddCentredLabel(this, "Label4", 64, QStringLiteral("E-mail: tolvane@example.org"));
  AddCentredLabel(this, "Label5", 80, QStringLiteral("Web: https://tolvane.example.org"));
  auto* button1 = new QPushButton(QStringLiteral("OK"), this);
  button1->setObjectName(QStringLiteral("Button1"));
  button1->setGeometry(113, 104, 75, 25);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 33, 33);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FixClientSize(*this, kClientSize);
  ShowFocusFromTheStart(*this);
  errorBox.Connect(button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  // Needs Image1, so it comes after the controls are built. If it throws, the error is shown and
  // the box still exists.
  errorBox.Guard([this] { FormCreate(); });
}

void TForm2::FormCreate() { Image1->setPixmap(MainIcon().pixmap(32, 32)); }

void TForm2::FormShow() {
  MoveFrame(*this, OuterFrame(mainWindow_, mainWindow_).topLeft(), &mainWindow_);
}

void TForm2::Button1Click() { close(); }

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; skipping them leaves the box where the user moved it.
  if (!event->spontaneous()) errorBox_.Guard([this] { FormShow(); });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // Accepted here because QDialog would otherwise close the box on Escape.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tolvane
