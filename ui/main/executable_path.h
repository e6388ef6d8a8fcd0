// What the program derives from the path of its own executable.
#pragma once

#include <QString>

namespace tolvane {

/// The application's title, the caption of every error box: the file name
/// without its directory and without everything from its first "." on, every
/// character after the first in lower case ("/opt/TolVane.Bin.x" gives "Tolvane").
QString ApplicationTitleOf(const QString& executablePath);

}  // namespace tolvane
