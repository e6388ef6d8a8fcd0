// The window program: the state its commands share and its four windows,
// created in the start-up order Form1, Form2, Form3, Form4. One per run of
// the program, one per test.
#pragma once

#include <QString>

#include "engine/scan_state.h"
#include "form1.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/error_box.h"
#include "ui/windows/form2.h"
#include "ui/windows/form3.h"
#include "ui/windows/form4.h"

namespace tolvane {

class Program {
 public:
  /// executablePath: where the running program lies; it gives the
  /// application's title. Sets the application's icon. The windows
  /// are created hidden; showing Form1 and running the event loop is the caller's.
  Program(Dialogs& dialogs, const QString& executablePath);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Dialogs& FileDialogs() { return dialogs_; }
  ErrorBox& Errors() { return errorBox_; }
  ScanState& State() { return state_; }
  TForm1& Form1() { return form1_; }
  TForm2& Form2() { return form2_; }
  TForm3& Form3() { return form3_; }
  TForm4& Form4() { return form4_; }

 private:
  Dialogs& dialogs_;
  ErrorBox errorBox_;
  ScanState state_;
  // Declared in creation order. Form1's commands are given the later
  // windows before these are built and use them only when they run, after
  // all four exist.
  TForm1 form1_;
  TForm2 form2_;
  TForm3 form3_;
  TForm4 form4_;
};

}  // namespace tolvane
