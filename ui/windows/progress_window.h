// What the long commands (Open, Save, Play) share: a small modeless window
// centred over the main window while they work, and the pump that lets the
// user interface run meanwhile.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "error_box.h"

namespace tolvane {

/// Lets Qt process every pending event (repaints, clicks, a Stop) and
/// returns when none is left; handlers of the main window may run inside.
inline void PumpEvents() { QCoreApplication::processEvents(); }

/// start + (outerExtent - ownExtent) / 2, the half rounded down also when
/// negative. OverflowError when the result leaves the range of int.
int CentredStart(int outerStart, int outerExtent, int ownExtent);

/// A progress window: fixed size, a title bar without buttons, an ordinary
/// window that is not kept above the main window and never ends the
/// program when closed (a close only hides it). Every show centres its
/// outer frame over the main window's as it is at that moment (the top
/// computed first, then the left), on its first show too, before the window
/// manager has framed it. The window is hidden meanwhile, so one move
/// places both.
class ProgressWindow : public QWidget {
 public:
  ProgressWindow(const QWidget& mainWindow, ErrorBox& errorBox, const char* objectName,
                 const QString& caption);

 protected:
  /// Runs before the window becomes visible, under the error box's guard.
  virtual void FormShow();
  void showEvent(QShowEvent* event) override;

 private:
  const QWidget& mainWindow_;
  ErrorBox& errorBox_;
};

/// Shows a progress window for the lifetime of the object and hides it
/// again, also when the command fails.
class ShownWhile {
 public:
  explicit ShownWhile(QWidget& window) : window_(window) { window_.show(); }
  ~ShownWhile() { window_.hide(); }
  ShownWhile(const ShownWhile&) = delete;
  ShownWhile& operator=(const ShownWhile&) = delete;

 private:
  QWidget& window_;
};

}  // namespace tolvane
