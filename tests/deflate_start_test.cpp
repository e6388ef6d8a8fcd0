/*
 * Holds DeflateMayStart to what two real decoders do. Data that zlib compresses must pass,
 * hand-built bad headers must fail, and random bytes it refuses must be refused by zlib and ISA-L
 * as well. That last check runs one way: a pass is not followed up, a refusal is. The two helpers
 * that give the decoders' opinion count running out of input as no failure.
 */
#include "unpack/deflate_start.h"

#include <gtest/gtest.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <vector>

namespace tolvane {
namespace {

using Data = std::vector<std::uint8_t>;

/// Raw deflate data of input at level, as zlib writes it.
Data Deflated(const Data& input, int level) {
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or trailer around the blocks.
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound leaves room for the worst case, so the single Z_FINISH call below has to reach
  // Z_STREAM_END.
  Data out(deflateBound(&stream, input.size()));
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

/// Whether zlib's raw inflate fails on bytes before it runs out of them.
bool InflateFails(const Data& bytes) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
  Data out(1 << 16);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_SYNC_FLUSH);
  inflateEnd(&stream);
  return status == Z_DATA_ERROR;
}

/// Whether ISA-L's raw inflate, the deep search's, fails on bytes before
/// it runs out of them.
bool IsalFails(const Data& bytes) {
  auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_DEFLATE;
  Data out(1 << 16);
  state->next_in = const_cast<std::uint8_t*>(bytes.data());
  state->avail_in = static_cast<std::uint32_t>(bytes.size());
  state->next_out = out.data();
  state->avail_out = static_cast<std::uint32_t>(out.size());
  // ISA-L's errors are negative; end of input and a full output buffer are reported as positive
  // values.
  return isal_inflate(state.get()) < 0;
}

TEST(DeflateStartTest, WhatZlibWritesAlwaysPasses) {
  std::mt19937 random(7);
  Data noise(5000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  Data text;
  for (int i = 0; i < 400; ++i) text.push_back(static_cast<std::uint8_t>("sound waves "[i % 12]));
  // A stored block holds at most 65535 bytes, so level 0 needs more than one for the 70000 zeros.
  for (const Data& input : {noise, text, Data(70000, 0), Data{}}) {
    for (const int level : {0, 1, 6, 9}) {
      const Data deflated = Deflated(input, level);
      EXPECT_TRUE(DeflateMayStart(deflated))
          << "level " << level << ", " << input.size() << " bytes";
    }
  }
}

TEST(DeflateStartTest, HeadersInflateRefusesFail) {
  // Deflate reads each byte from its lowest bit: 0x07 is final flag 1 and type 3. 0x05 | 30 << 3
  // is final flag 1, type 2 and a count field of 30, which makes 257 + 30 = 287 codes where 286 is
  // the limit.
  const struct {
    const char* name;
    Data bytes;
  } cases[] = {
      {"the reserved block type", {0x07, 0, 0, 0, 0, 0}},
      {"a stored block whose length's complement is wrong", {0x01, 0x05, 0x00, 0xFA, 0xFE}},
      {"a fixed block whose first symbol is a match", {0x03, 0x02, 0, 0, 0}},
      {"a fixed block with symbol 286 after a literal", {0x4B, 0x1C, 0x03, 0, 0, 0}},
      {"a dynamic block of 287 length codes", {0x05 | 30 << 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a dynamic block whose code-length code is all 1 bits",
       {0x05, 0, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(InflateFails(c.bytes)) << c.name << ": the case is one zlib refuses";
    EXPECT_TRUE(IsalFails(c.bytes)) << c.name << ": the case is one ISA-L refuses";
    EXPECT_FALSE(DeflateMayStart(c.bytes)) << c.name;
  }
  // The byte holds final flag 1 and type 2, but a dynamic block's three counts take 14 more bits,
  // so there is no ground to refuse it yet.
  EXPECT_TRUE(DeflateMayStart(Data{0x05})) << "too few bytes to tell";
}

TEST(DeflateStartTest, ChanceBytesItRefusesInflateRefusesToo) {
  std::mt19937 random(3);
  int refused = 0;
  constexpr int kTries = 20000;
  for (int i = 0; i < kTries; ++i) {
    Data bytes(24);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    if (!DeflateMayStart(bytes)) {
      ++refused;
      // More bytes after them: a decoder may wait for some before it looks.
      Data more = bytes;
      for (int k = 0; k < 64; ++k) more.push_back(static_cast<std::uint8_t>(random()));
      ASSERT_TRUE(InflateFails(bytes)) << "try " << i;
      ASSERT_TRUE(IsalFails(more)) << "try " << i << ", type " << (bytes[0] >> 1 & 3);
    }
  }
  // A function that passed everything would satisfy the loop above; this asks for more than 18000
  // refusals.
  EXPECT_GT(refused, kTries * 9 / 10) << "most chance bytes are refused without a trial decode";
}

}  // namespace
}  // namespace tolvane
