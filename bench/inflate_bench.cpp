// Raw inflate of a deflated sound, by each library that could do it for the
// deep search: zlib and ISA-L streaming 32 KiB at a time (as a decoded
// stream is read), libdeflate into one buffer of the whole sound (it cannot
// stream: it is the yardstick, not a candidate).
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Data = std::vector<std::uint8_t>;

/// 20 s of two tones, 16-bit stereo at 44.1 kHz, deflated at zlib's default
/// level, as zip and gzip leave a sound: it shrinks to some 85 %.
const Data& Deflated(std::size_t* decodedSize) {
  static std::size_t size = 0;
  static const Data deflated = [] {
    Data samples;
    for (int i = 0; i < 44100 * 20; ++i) {
      const double t = i / 44100.0;
      for (const double f : {440.0, 587.0}) {
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * f * t) +
                                                 900 * std::sin(2 * M_PI * 7919 * t * t));
        samples.push_back(static_cast<std::uint8_t>(v));
        samples.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
    size = samples.size();
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Data out(deflateBound(&stream, samples.size()));
    stream.next_in = samples.data();
    stream.avail_in = static_cast<uInt>(samples.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }();
  *decodedSize = size;
  return deflated;
}

void BM_InflateZlib(benchmark::State& state) {
  std::size_t size = 0;
  const Data& in = Deflated(&size);
  Data out(32 * 1024);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    int result = Z_OK;
    while (result == Z_OK) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
    }
    if (stream.total_out != size) state.SkipWithError("zlib decoded a wrong size");
    inflateEnd(&stream);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);

void BM_InflateIsal(benchmark::State& state) {
  std::size_t size = 0;
  const Data& in = Deflated(&size);
  Data out(32 * 1024);
  const auto inflater = std::make_unique<inflate_state>();
  for (auto _ : state) {
    isal_inflate_init(inflater.get());
    inflater->crc_flag = ISAL_DEFLATE;
    inflater->next_in = const_cast<std::uint8_t*>(in.data());
    inflater->avail_in = static_cast<std::uint32_t>(in.size());
    while (inflater->block_state != ISAL_BLOCK_FINISH) {
      inflater->next_out = out.data();
      inflater->avail_out = static_cast<std::uint32_t>(out.size());
      if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK) break;
    }
    if (inflater->total_out != size) state.SkipWithError("ISA-L decoded a wrong size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_InflateIsal)->Unit(benchmark::kMillisecond);

void BM_InflateLibdeflateWhole(benchmark::State& state) {
  std::size_t size = 0;
  const Data& in = Deflated(&size);
  Data out(size);
  libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    std::size_t got = 0;
    if (libdeflate_deflate_decompress(decompressor, in.data(), in.size(), out.data(), out.size(),
                                      &got) != LIBDEFLATE_SUCCESS ||
        got != size) {
      state.SkipWithError("libdeflate failed");
    }
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_InflateLibdeflateWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
