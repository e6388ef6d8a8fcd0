// A stream as an unpacker's header parse describes it: the fields, and how
// to open a decoder of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/unpacker.h"
#include "trial_decode.h"

namespace tolvane {

class ParsedStream final : public FoundStream {
 public:
  using Opener = std::function<std::unique_ptr<StreamDecoder>(ByteSource& input)>;

  ParsedStream(std::int64_t offset, std::string codec, Opener open,
               std::optional<std::string> member = std::nullopt,
               std::optional<StreamEnd> refused = std::nullopt)
      : offset_(offset),
        codec_(std::move(codec)),
        open_(std::move(open)),
        member_(std::move(member)),
        refused_(refused) {}

  std::int64_t Offset() const override { return offset_; }
  std::string Codec() const override { return codec_; }
  std::optional<std::string> Member() const override { return member_; }
  std::optional<StreamEnd> Refused() const override { return refused_; }
  std::unique_ptr<StreamDecoder> Open(ByteSource& input) const override { return open_(input); }

 private:
  const std::int64_t offset_;
  const std::string codec_;
  const Opener open_;
  const std::optional<std::string> member_;
  const std::optional<StreamEnd> refused_;
};

/// stream when it passes the trial decode (trial_decode.h) from source,
/// as much as its header vouches for it; else null. A stream refused
/// undecoded needs no trial.
std::unique_ptr<FoundStream> IfItDecodes(std::unique_ptr<ParsedStream> stream, ByteSource& source,
                                         Header header = Header::Vouches);

}  // namespace tolvane
