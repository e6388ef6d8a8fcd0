/*
 * Centres a small window over another each time a command shows it. showEvent() passes the placing
 * to FormShow() through the error box; there CentredStart() works out both coordinates before the
 * single move, so an overflow in either leaves the window unmoved. The main window and the error
 * box are held by reference and must outlive this one.
 */
#include "progress_window.h"

#include <QShowEvent>
#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "frame_placement.h"
#include "window_layout.h"

namespace tolvane {

int CentredStart(int outerStart, int outerExtent, int ownExtent) {
  // Widened first, as the difference of two ints may not fit an int. Extents 100 and 105 give -5,
  // shifted to -3; dividing by 2 would give -2.
  const std::int64_t difference = std::int64_t{outerExtent} - ownExtent;
  // An arithmetic shift rounds down for negative differences too.
  const std::int64_t start = outerStart + (difference >> 1);
  if (start < std::numeric_limits<int>::min() || start > std::numeric_limits<int>::max()) {
    throw OverflowError();
  }
  return static_cast<int>(start);
}

ProgressWindow::ProgressWindow(const QWidget& mainWindow, ErrorBox& errorBox,
                               const char* objectName, const QString& caption)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mainWindow_(mainWindow),
      errorBox_(errorBox) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(caption);
  setFont(WindowFont());
  setAttribute(Qt::WA_QuitOnClose, false);
}

void ProgressWindow::FormShow() {
  const QRect main = OuterFrame(mainWindow_, mainWindow_);
  const QRect own = OuterFrame(*this, mainWindow_);
  const int top = CentredStart(main.y(), main.height(), own.height());
  const int left = CentredStart(main.x(), main.width(), own.width());
  MoveFrame(*this, {left, top}, &mainWindow_);
}

void ProgressWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window system restoring the window, not a command's show.
  if (!event->spontaneous()) errorBox_.Guard([this] { FormShow(); });
}

}  // namespace tolvane
