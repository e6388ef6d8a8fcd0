/*
 * Builds the front of a mono 16-bit PCM RIFF file in memory, 88 bytes long, or 112 with a loop.
 * Whether the loop is usable is settled first, because it changes the "smpl" length and so the
 * RIFF length, and both are written before the loop itself. The fields are then appended strictly
 * in file order.
 */
#include "sample_wave.h"

#include <initializer_list>
#include <string_view>

namespace tolvane {
namespace {

constexpr std::uint32_t kUnityNote = 60;
// The period is this divided by the rate, rounded down: 44100 gives 22675.
constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;

class LittleEndian {
 public:
  void Tag(std::string_view tag) { bytes_.insert(bytes_.end(), tag.begin(), tag.end()); }
  void U16(std::uint32_t value) { Put(value, 2); }
  void U32(std::uint32_t value) { Put(value, 4); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  void Put(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> SampleWaveHeader(const BankSample& sample, std::int64_t dataBytes) {
  const std::int64_t points = dataBytes / 2;
  // loopEnd is exclusive: of 1000 points, a loop from 200 to 1000 is kept and written as 200 to
  // 999, while one to 1001 is dropped, not shortened.
  const bool loops = sample.loopStart >= 0 && sample.loopStart < sample.loopEnd &&
                     sample.loopEnd <= points;
  const std::uint32_t smplSize = 36 + (loops ? 24 : 0);
  const auto data = static_cast<std::uint32_t>(dataBytes);
  LittleEndian out;
  out.Tag("RIFF");
  // Counts what follows this field: 1000 data bytes with a loop give 4 + 24 + 68 + 8 + 1000 =
  // 1104, in a file of 1112.
  out.U32(4 + (8 + 16) + (8 + smplSize) + 8 + data);
  out.Tag("WAVE");
  out.Tag("fmt ");
  out.U32(16);
  for (const std::uint32_t field : {1u, 1u}) out.U16(field);  // PCM, mono
  out.U32(sample.rate);
  out.U32(2 * sample.rate);
  out.U16(2);
  out.U16(16);
  out.Tag("smpl");
  out.U32(smplSize);
  // Manufacturer, product, the sample period, unity note, pitch fraction,
  // SMPTE format and offset, loops, sampler data.
  for (const std::uint32_t field : {0u, 0u, kNanosecondsPerSecond / sample.rate, kUnityNote, 0u,
                                    0u, 0u, loops ? 1u : 0u, 0u}) {
    out.U32(field);
  }
  if (loops) {
    // Cue point, forward, first point, last point (inclusive), fraction,
    // endless.
    for (const std::uint32_t field :
         {0u, 0u, static_cast<std::uint32_t>(sample.loopStart),
          static_cast<std::uint32_t>(sample.loopEnd - 1), 0u, 0u}) {
      out.U32(field);
    }
  }
  out.Tag("data");
  out.U32(data);
  return out.Take();
}

}  // namespace tolvane
