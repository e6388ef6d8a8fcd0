// What a test program of the window program sets up before its QApplication.
#pragma once

namespace tolvane::testing {

/// Sets QT_QPA_PLATFORM to platform (unless the caller's environment names
/// one, when keep is true), "offscreen" with one screen of 800x600; SDL's
/// silent dummy driver unless another is named, and a private
/// XDG_RUNTIME_DIR when none is set, as Qt wants one.
void PrepareUiTestEnvironment(const char* platform, bool keep);

}  // namespace tolvane::testing
