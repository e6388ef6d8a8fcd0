/*
 * Builds an icon from every picture file found in one compiled-in resource folder.
 */
#include "main_icon.h"

#include <QDir>

namespace tolvane {

QIcon MainIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons/tolvane"));
  for (const QString& png : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(png));
  return icon;
}

}  // namespace tolvane
