// The program's error kinds. Every failure of the core is one of these; the
// window program and the CLI show it with MessageText().
#pragma once

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tolvane {

enum class ErrorKind {
  Io,
  Range,
  Overflow,
  Memory,
  SameFile,
  ChunkLength,
  Exists,
  Unrepairable,
  Undecodable,
  Changed
};

/// Base of every error the core raises. what() is the plain text (German, as
/// the runtime words it); MessageText() adds the closing full stop.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& text, std::optional<int> code = std::nullopt,
        int systemError = 0, std::string name = {})
      : std::runtime_error(text),
        kind_(kind),
        code_(code),
        systemError_(systemError),
        name_(std::move(name)) {}
  ErrorKind Kind() const noexcept { return kind_; }
  /// The I/O error code, present for ErrorKind::Io only. Kept in the base so
  /// that a copy of any error keeps it, as are the two below.
  std::optional<int> Code() const noexcept { return code_; }
  /// The errno of the system call that failed, 0 when there was none. One
  /// code stands for several causes (101 for a full disk and for a file
  /// past the file-size limit); this tells them apart for the explanation.
  int SystemError() const noexcept { return systemError_; }
  /// The file the error is about when it is none of those the command was
  /// given (a folder below the one saved into); empty otherwise.
  const std::string& Name() const noexcept { return name_; }

 private:
  ErrorKind kind_;
  std::optional<int> code_;
  int systemError_;
  std::string name_;
};

/// A file operation failed. The code is one of the table in io/io_codes.h;
/// systemError and name as Error keeps them.
class IoError : public Error {
 public:
  explicit IoError(int code, int systemError = 0, std::string name = {});
};

/// A wave number outside 1 to MaxWaves.
class RangeError : public Error {
 public:
  RangeError();
};

/// A count or file position left its range (also: a file of 2 GiB or more).
class OverflowError : public Error {
 public:
  OverflowError();
};

/// A buffer could not be had.
class OutOfMemoryError : public Error {
 public:
  OutOfMemoryError();
};

/// A chunk would be copied onto the very file it is read from.
class SameFileError : public Error {
 public:
  SameFileError();
};

/// A chunk's length field is negative, so there is no body to copy.
class ChunkLengthError : public Error {
 public:
  ChunkLengthError();
};

/// A find lacks what a repair rebuilds it from: a RIFF WAVE or AIFF form
/// with its format chunk and the header of its sound data. why says which.
class UnrepairableError : public Error {
 public:
  explicit UnrepairableError(const std::string& why);
};

/// A find that was to be saved decoded cannot be decoded; why says what the
/// decoder reports.
class UndecodableError : public Error {
 public:
  explicit UndecodableError(const std::string& why);
};

/// Files that must not be overwritten are there already. Names() lists
/// them as given; the text names the first few.
class ExistsError : public Error {
 public:
  explicit ExistsError(std::vector<std::string> names);
  const std::vector<std::string>& Names() const noexcept { return names_; }

 private:
  std::vector<std::string> names_;
};

/// The file on disk is no longer the one the command met there before, so
/// nothing it read before can be trusted to match what it would read now.
class ChangedError : public Error {
 public:
  enum class Since {
    /// Put in place of a file of a folder after the folder was listed (a
    /// link, a FIFO, a device or another file): it is not searched.
    Listing,
    /// Replaced or written to between a search and a later read of it
    /// (a copy, details, playback): nothing is read from it.
    Search,
    /// Grown or shrunk while it was searched: the finds may not be all.
    SearchStart
  };
  /// now: what the file is now, in plain English, for Explain() ("a FIFO",
  /// "shrank from 1000 to 500 bytes"); may be empty.
  ChangedError(Since since, std::string now = {});
  Since When() const noexcept { return since_; }
  const std::string& Now() const noexcept { return now_; }

 private:
  Since since_;
  std::string now_;
};

/// Not an error: the user asked a running copy to stop (a signal in the
/// CLI). Whatever the copy had begun is undone as after an error.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

/// Whether error is the system's "no memory for it" (ENOMEM, or EAGAIN
/// as thread creation reports a limit of memory or of threads).
bool IsLackOfMemory(const std::system_error& error) noexcept;

/// Runs work and raises OutOfMemoryError in place of a failed allocation or
/// a thread that could not be started for lack of memory, so that a search
/// or a copy fails with the program's own error.
template <class Work>
void WithMemoryError(Work&& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  } catch (const std::system_error& error) {
    if (!IsLackOfMemory(error)) throw;
    throw OutOfMemoryError();
  }
}

/// The text of the error box for an error text: a "." is appended when the
/// text is not empty and its last byte sorts after "." (so "(EOF)" stays as it is).
std::string MessageText(const std::string& text);

/// Short machine name of a kind ("io", "range", ...), as the CLI's JSON uses it.
const char* KindName(ErrorKind kind);

}  // namespace tolvane
