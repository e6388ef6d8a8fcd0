// Reading small pieces anywhere in a file, such as chunk headers, through a
// window of the file that is refilled as needed: nearby reads cost one
// system call between them rather than one each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "checked_file.h"

namespace tolvane {

class WindowReader final : public ByteSource {
 public:
  /// Opens fileName for reading (IoError when it cannot) and measures it;
  /// with searched, only while it is still that file (as
  /// CheckedFile::OpenUnchanged(), else ChangedError).
  explicit WindowReader(const std::string& fileName,
                        const std::optional<FileIdentity>& searched = std::nullopt);

  /// The file's size when it was opened.
  std::int64_t Size() const override { return size_; }

  /// Up to count bytes at pos; fewer only at the end of the file (as
  /// measured at the open, or sooner if it has shrunk since). Raises
  /// IoError when a read fails.
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override;

 private:
  static constexpr std::size_t kWindow = 4096;

  CheckedFile file_;
  std::int64_t size_ = 0;
  std::array<std::uint8_t, kWindow> window_{};
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
};

}  // namespace tolvane
