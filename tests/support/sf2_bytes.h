// A SoundFont 2 bank built from its documented layout: RIFF "sfbk" holding
// LIST INFO (ifil 2.01, INAM), LIST sdta (smpl: every sample's 16-bit
// points, each followed by the 46 zero points the format asks for) and
// LIST pdta with the nine chunks a bank has (phdr, pbag, pmod, pgen, inst,
// ibag, imod, igen each with its terminal record only, then shdr with one
// header per sample and the terminal "EOS").
#pragma once

#include <string>
#include <vector>

#include "support/field_bytes.h"
#include "support/temp_dir.h"

namespace tolvane::testing {

struct Sf2Sample {
  std::string name;  // at most 20 characters
  ByteVector points;  // 16-bit little-endian, whole points
  std::uint32_t rate = 22050;
};

/// The 46 zero points after each sample in smpl.
inline constexpr std::size_t kSf2Guard = 46 * 2;

inline ByteVector Sf2Chunk(const std::string& tag, const ByteVector& data) {
  ByteVector chunk = Cat({Bytes(tag), L32(data.size()), data});
  if (data.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

inline ByteVector Sf2List(const std::string& type, const ByteVector& chunks) {
  return Sf2Chunk("LIST", Cat({Bytes(type), chunks}));
}

inline ByteVector Sf2Name(const std::string& name) {
  ByteVector field = Bytes(name);
  field.resize(20, 0);
  return field;
}

/// Where sample i's points start in Sf2(name, samples).
inline std::size_t Sf2SampleOffset(const std::vector<Sf2Sample>& samples, std::size_t i,
                                   const std::string& name = "Tolvane bank") {
  const std::size_t inamData = name.size() + 1 + (name.size() + 1) % 2;
  std::size_t at = 12 + 12 + (8 + 4) + (8 + inamData) + 12 + 8;
  for (std::size_t j = 0; j < i; ++j) at += samples[j].points.size() + kSf2Guard;
  return at;
}

/// Each sample loops over its second half.
inline ByteVector Sf2(const std::vector<Sf2Sample>& samples,
                      const std::string& name = "Tolvane bank") {
  ByteVector smpl;
  ByteVector shdr;
  for (const Sf2Sample& sample : samples) {
    const std::uint32_t start = smpl.size() / 2;
    const std::uint32_t end = start + sample.points.size() / 2;
    smpl = Cat({smpl, sample.points, Run(kSf2Guard)});
    shdr = Cat({shdr, Sf2Name(sample.name), L32(start), L32(end), L32((start + end) / 2), L32(end),
                L32(sample.rate), {60, 0}, L16(0), L16(1)});
  }
  shdr = Cat({shdr, Sf2Name("EOS"), Run(26)});
  ByteVector inam = Bytes(name);
  inam.push_back(0);
  const ByteVector info = Sf2List("INFO", Cat({Sf2Chunk("ifil", Cat({L16(2), L16(1)})),
                                                Sf2Chunk("INAM", inam)}));
  const ByteVector pdta = Sf2List(
      "pdta", Cat({Sf2Chunk("phdr", Cat({Sf2Name("EOP"), Run(18)})), Sf2Chunk("pbag", Run(4)),
                   Sf2Chunk("pmod", Run(10)), Sf2Chunk("pgen", Run(4)),
                   Sf2Chunk("inst", Cat({Sf2Name("EOI"), Run(2)})), Sf2Chunk("ibag", Run(4)),
                   Sf2Chunk("imod", Run(10)), Sf2Chunk("igen", Run(4)), Sf2Chunk("shdr", shdr)}));
  return Sf2Chunk("RIFF", Cat({Bytes("sfbk"), info, Sf2List("sdta", Sf2Chunk("smpl", smpl)), pdta}));
}

}  // namespace tolvane::testing
