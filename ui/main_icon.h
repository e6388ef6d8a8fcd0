// The program's icon "MAINICON": a sheet of data with a sound wave on it.
#pragma once

#include <QIcon>

namespace tolvane {

/// Our own 32 x 32 picture, painted in a handful of flat colours; the
/// application's icon and the picture of the About box.
QIcon MainIcon();

}  // namespace tolvane
