// libFuzzer target: a repair plan stays within the source, says the size it
// writes, fits a 32-bit length, and is final: the file it writes is planned
// again as the same bytes, whatever the headers claim.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "save/repair_find.h"
#include "support/memory_bytes.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

/// The file plan writes from source; nullopt when the find cannot be repaired.
std::optional<std::vector<std::uint8_t>> Repaired(const std::vector<std::uint8_t>& source,
                                                  std::int64_t offset) {
  tolvane::testing::MemoryBytes bytes(source);
  tolvane::RepairPlan plan;
  try {
    plan = tolvane::PlanRepair(bytes, offset);
  } catch (const tolvane::UnrepairableError&) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  for (const tolvane::RepairPiece& piece : plan.pieces) {
    if (!piece.bytes.empty()) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
      continue;
    }
    Check(piece.from >= offset && piece.count >= 0 &&
          piece.from + piece.count <= static_cast<std::int64_t>(source.size()));
    out.insert(out.end(), source.begin() + piece.from, source.begin() + piece.from + piece.count);
  }
  const tolvane::RepairSizes& sizes = plan.sizes;
  Check(static_cast<std::int64_t>(out.size()) == sizes.sizeAfter);
  Check(sizes.sizeAfter >= 12 && sizes.sizeAfter - 8 <= 0xFFFFFFFF);
  if (!sizes.repaired) {
    Check(sizes.sizeAfter == sizes.sizeBefore && sizes.dataAfter == sizes.dataBefore);
    Check(std::memcmp(out.data(), source.data() + offset, out.size()) == 0);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> source(data, data + size);
  int tried = 0;
  for (std::size_t i = 0; i + 4 <= size && tried < 16; ++i) {
    if (std::memcmp(data + i, "RIFF", 4) != 0 && std::memcmp(data + i, "FORM", 4) != 0) continue;
    ++tried;
    const auto once = Repaired(source, static_cast<std::int64_t>(i));
    if (!once) continue;
    const auto twice = Repaired(*once, 0);
    Check(twice && *twice == *once);
  }
  return 0;
}
