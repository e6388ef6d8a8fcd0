// What `scan --details` adds to each find, in JSON and in text.
#pragma once

#include <string>
#include <vector>

#include "base/wave_table.h"
#include "finds/find_details.h"
#include "json.h"
#include "media/find_sound.h"
#include "plugin/sound_recognizer.h"

namespace tolvane::cli {

/// Entries 1 to min(WaveCount, MaxWaves) as the search left them.
std::vector<std::int64_t> StoredOffsets(const WaveTable& waves);

/// The finds at offsets in file (wave number n at offsets[n - 1]) with their
/// nesting and whether the media player could decode them, read only while
/// file is the one searched (ChangedError).
std::vector<FindDetails> DescribeForReport(const std::string& file,
                                           const std::vector<std::int64_t>& offsets,
                                           const std::optional<FileIdentity>& searched);

/// Adds the members of docs/scan-output.schema.json's find details to find.
void AddDetails(Json& find, const FindDetails& details);

/// Tab-separated columns: size, form, format, duration, verdict.
std::string DetailColumns(const FindDetails& details);

/// What a sound of any format is: how it ends, as its recognizer found, and
/// what the decoder makes of it.
struct SoundReport {
  SoundEnd end = SoundEnd::Exact;
  bool doubtful = false;
  SoundFacts facts;
};

/// "ok", "truncated" (it runs past the end of the file), "undecodable" or
/// "doubtful" (SoundExtent::doubtful: decodable, but perhaps no sound).
const char* SoundVerdict(const SoundReport& report);

/// Adds a sound's verdict, playable, encoding, channels, rate, frames and
/// seconds (docs/scan-lines.schema.json), and the decoder's reason to notes.
void AddSoundDetails(Json& find, const SoundReport& report);

/// Tab-separated columns: encoding and format, duration, verdict.
std::string SoundDetailColumns(const SoundReport& report);

}  // namespace tolvane::cli
