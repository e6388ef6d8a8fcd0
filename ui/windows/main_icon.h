// The program's icon "MAINICON": a file with a sound wave found inside it.
#pragma once

#include <QIcon>

namespace tolvane {

/// The installed icon's pictures (data/icons, 16 to 256 pixels), compiled
/// in so that an uninstalled build shows them too; the application's icon
/// and the picture of the About box.
QIcon MainIcon();

}  // namespace tolvane
