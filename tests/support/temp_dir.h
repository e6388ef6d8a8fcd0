// A scratch directory per test, removed with everything in it afterwards,
// the files in it read back, and the small byte builders of the fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  /// The names in the directory, sorted: what a failed command must not add to.
  std::vector<std::string> Names() const;
  /// Writes bytes to name and returns its path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  /// Bytes placed at an offset of a file.
  struct Piece {
    std::int64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  /// Writes a sparse file of size bytes, zero but for pieces, and returns its
  /// path: gigabytes that cost no disk.
  std::string WriteSparse(const std::string& name, std::int64_t size,
                          const std::vector<Piece>& pieces) const;

 private:
  std::filesystem::path root_;
};

/// The bytes of a file; none when it cannot be read.
std::vector<std::uint8_t> ReadAll(const std::string& path);
/// The same bytes as text.
std::string ReadText(const std::string& path);
/// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& dir);
std::vector<std::uint8_t> Bytes(const std::string& text);
/// The bytes of a literal, embedded zero bytes included.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const char (&text)[N]) {
  return {text, text + N - 1};
}
/// A 4-byte little-endian field.
std::vector<std::uint8_t> Le32(std::int32_t value);
/// A 2-byte little-endian field.
std::vector<std::uint8_t> Le16(std::uint16_t value);
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts);
/// A RIFF sub-chunk: tag, the body's length, body, and the pad byte of an odd body.
std::vector<std::uint8_t> SubChunk(const std::string& tag, const std::vector<std::uint8_t>& body);
/// count bytes of a Mersenne twister seeded with seed: the same on every call.
std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed);
/// "RIFF", the length field as given, then body (which need not match it).
std::vector<std::uint8_t> Chunk(std::int32_t length, const std::vector<std::uint8_t>& body);
/// Four RIFF WAVE chunks that nest and overlap: a wave inside another's
/// body, and a wave whose length claims the first half of the wave after
/// it. Their bodies are 32, 14, 29 and 34 bytes long, in offset order.
std::vector<std::uint8_t> NestedAndOverlappingWaves();

}  // namespace tolvane::testing
