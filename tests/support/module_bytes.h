// Tracker modules built from their documented layouts, for the tests of
// the recognizers and of the commands: ProTracker's so far.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/field_bytes.h"
#include "support/temp_dir.h"

namespace tolvane::testing {

/// text, cut or padded with zero bytes to size.
inline ByteVector Text(const std::string& text, std::size_t size) {
  ByteVector bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}

/// 8-bit sample data of a rising and falling ramp, delta-coded as both
/// formats store it: count bytes.
inline ByteVector Ramp(std::size_t count) {
  ByteVector deltas(count);
  for (std::size_t i = 0; i < count; ++i) deltas[i] = (i / 8) % 2 == 0 ? 4 : 0xFC;
  return deltas;
}

// --- ProTracker ---------------------------------------------------------------

struct ModSample {
  ByteVector data = Ramp(100);  // an even count of bytes
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
};

struct ModFields {
  std::string tag = "M.K.";
  std::string title = "tolvane";
  int channels = 4;
  std::uint8_t songLength = 2;
  /// The order table's first entries; the rest are 0.
  ByteVector orders{0, 1};
  std::vector<ModSample> samples{ModSample{}, ModSample{Ramp(64), 3, 32}};
  /// The first byte of the first pattern's first cell: sample 1's high bits
  /// (none) and the period's (none), as written.
  std::uint8_t firstCell = 0x00;
};

/// A ProTracker module: header and order table, the tag at 1080, the
/// patterns the order table names (C-3 of sample 1 on the first row of
/// each), the samples' data.
inline ByteVector Mod(const ModFields& f = {}) {
  ByteVector bytes = Text(f.title, 20);
  for (std::size_t i = 0; i < 31; ++i) {
    const ModSample* sample = i < f.samples.size() ? &f.samples[i] : nullptr;
    bytes = Cat({bytes, Text(sample != nullptr ? "sample" : "", 22),
                 B16(sample != nullptr ? sample->data.size() / 2 : 0),
                 {sample != nullptr ? sample->finetune : std::uint8_t{0},
                  sample != nullptr ? sample->volume : std::uint8_t{0}},
                 B16(0), B16(1)});
  }
  ByteVector orders = f.orders;
  orders.resize(128, 0);
  bytes = Cat({bytes, {f.songLength, 127}, orders, Bytes(f.tag)});
  const int patterns = *std::max_element(orders.begin(), orders.end()) + 1;
  for (int p = 0; p < patterns; ++p) {
    ByteVector pattern(static_cast<std::size_t>(64 * f.channels * 4), 0);
    pattern[0] = f.firstCell;
    pattern[1] = 0xD6;  // period 214: C-3
    pattern[2] = 0x10;  // sample 1, no effect
    bytes = Cat({bytes, pattern});
  }
  for (const ModSample& sample : f.samples) bytes = Cat({bytes, sample.data});
  return bytes;
}

}  // namespace tolvane::testing
