// The one table that turns a failed system call into the program's I/O error
// code, for the whole program (errno -> code):
//   ENOENT                          2  ("Datei nicht gefunden"); but 3 when a
//                                      directory on the way is missing
//   ENOTDIR, ENAMETOOLONG, ELOOP,
//   an empty name                   3  ("Ungültiger Dateiname")
//   EMFILE, ENFILE                  4  ("Zu viele Dateien geöffnet")
//   EACCES, EPERM, EROFS, EISDIR,
//   opening a directory             5  ("Dateizugriff verweigert")
//   an exact read that comes short  100 ("Lesen nach Dateiende (EOF)")
//   a short write, ENOSPC, EFBIG,
//   EDQUOT                          101 ("Kapazität der Diskette/Festplatte erschöpft");
//                                      the error keeps the errno, so that the
//                                      explanation tells EFBIG (past the file-size
//                                      limit) from a full disk
//   any operation on a closed file  103
//   a seek before the file's start  131
//   any other errno e               1000 + e, so that it never reads as one of the above
#pragma once

#include <string>

#include "base/errors.h"

namespace tolvane {

/// The I/O error code for a failed system call's errno (table above); path,
/// when given, is the name the call was made with (it tells a missing file
/// from a missing directory).
int IoCodeForErrno(int error, const std::string& path = {});

/// The IoError for a failed system call: its code from the table, and the
/// errno itself for the explanation (Error::SystemError()). name, when
/// given, is what the error is about if that is none of the command's own
/// files (Error::Name()).
IoError IoErrorForErrno(int error, const std::string& path = {}, std::string name = {});

}  // namespace tolvane
