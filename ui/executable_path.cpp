/*
 * Cuts the directory and the title out of an executable's path by string work alone.
 */
#include "executable_path.h"

namespace tolvane {

std::string ProgramDirOf(const std::string& executablePath) {
  // The slash is kept: "/opt/a/b" gives "/opt/a/", a bare "b" gives "".
  const std::size_t separator = executablePath.rfind('/');
  return separator == std::string::npos ? std::string() : executablePath.substr(0, separator + 1);
}

QString ApplicationTitleOf(const QString& executablePath) {
  const QString fileName = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
  const QString stem = fileName.left(fileName.indexOf(u'.'));
  return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace tolvane
