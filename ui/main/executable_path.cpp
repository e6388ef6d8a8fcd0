/*
 * Derives the title from the path by string work alone.
 */
#include "executable_path.h"

namespace tolvane {

QString ApplicationTitleOf(const QString& executablePath) {
  const QString fileName = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
  // Without a "." indexOf() gives -1, and left(-1) keeps the whole name.
  const QString stem = fileName.left(fileName.indexOf(u'.'));
  return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace tolvane
