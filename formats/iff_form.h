// The sounds that are one chunk of the IFF family: a tag, a 32-bit length
// and a form type, then the form's own chunks (RIFF WAVE, RIFX WAVE, FORM
// AIFF). They differ only in tag, byte order and the form types they take.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_fields.h"
#include "plugin/sound_recognizer.h"

namespace tolvane {

/// A form type a sound may have, and the codec its finds are said to have.
struct FormType {
  std::string_view type;
  std::string_view codec;
};

struct IffForm {
  SoundFormat format;
  std::string_view tag;
  ByteOrder order;
  std::vector<FormType> types;
};

/// Recognizes the chunks of form: its tag, a length that holds at least the
/// form type and one chunk header, one of its form types, and a first chunk
/// with a printable identifier. The sound ends as PaddedExtent() says.
std::unique_ptr<SoundRecognizer> MakeIffFormRecognizer(IffForm form);

/// The chunk at offset with length bytes after its 8-byte header, plus the
/// pad byte an odd length is followed by. A pad byte that the source ends
/// just before is not counted (writers often leave out the last one): the
/// chunk is then Exact without it, noted. nullopt for lengths no source can
/// hold.
std::optional<SoundExtent> PaddedExtent(const ByteSource& source, std::int64_t offset,
                                        std::uint64_t length, std::string codec = {});

}  // namespace tolvane
