/*
 * Gives tests a scratch directory and the bytes to fill it with. TempDir creates a unique
 * directory, resolves names inside it and deletes the tree when destroyed. The free functions read
 * files back and build RIFF data from the bottom up: Bytes(), Le16() and Le32() make fields, Cat()
 * joins them, and Chunk() and SubChunk() add the headers.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tolvane::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
  // name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away its own rights to the directory, and without them remove_all could
  // not empty it. Errors go to ignored because a destructor must not throw.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> TempDir::Names() const { return Listing(root_.string()); }

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDir::WriteSparse(const std::string& name, std::int64_t size,
                                 const std::vector<Piece>& pieces) const {
  const std::string path = Path(name);
  // resize_file needs an existing file, so an empty one is written first; growing it fills it with
  // zeros.
  std::filesystem::resize_file(Write(name, {}), static_cast<std::uintmax_t>(size));
  // Opening with in as well as out keeps the contents; out alone would truncate the file to
  // nothing.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const Piece& piece : pieces) {
    out.seekp(piece.offset);
    out.write(reinterpret_cast<const char*>(piece.bytes.data()),
              static_cast<std::streamsize>(piece.bytes.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so sorting is what lets two listings be compared.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> Le32(std::int32_t value) {
  // Shifts work on the unsigned bit pattern, so negative lengths come out in two's complement: -2
  // becomes FE FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::vector<std::uint8_t> Le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::uint8_t> SubChunk(const std::string& tag, const std::vector<std::uint8_t>& body) {
  // The pad byte isn't counted in the length field: a 3-byte body is stored with length 3 but
  // takes 12 bytes in all, header and pad included.
  const std::vector<std::uint8_t> pad(body.size() % 2, 0);
  return Cat({Bytes(tag), Le32(static_cast<std::int32_t>(body.size())), body, pad});
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

std::vector<std::uint8_t> Chunk(std::int32_t length, const std::vector<std::uint8_t>& body) {
  return Cat({Bytes("RIFF"), Le32(length), body});
}

// The outer wave starts at offset 4 and the inner one at 22, both ending at 44. The overlapping
// wave starts at 46 and has 9 real body bytes from 54, but its length of 29 reaches to 83. The
// next wave starts at 63 and ends at 105, so the claim covers 20 of its 42 bytes. Changing any
// literal here moves these offsets.
std::vector<std::uint8_t> NestedAndOverlappingWaves() {
  const auto inner = Chunk(14, Bytes("WAVEinner-data"));
  const auto outer =
      Chunk(static_cast<std::int32_t>(10 + inner.size()), Cat({Bytes("WAVExxxxxx"), inner}));
  const auto overlapping = Chunk(29, Bytes("WAVEaaaaa"));
  const auto next = Chunk(34, Cat({Bytes("WAVE"), std::vector<std::uint8_t>(30, 'n')}));
  return Cat({Bytes("lead"), outer, Bytes("--"), overlapping, next, Bytes("tail")});
}

}  // namespace tolvane::testing
