/*
 * Turns what is known of finds and sounds into JSON members and tab-separated text. For finds,
 * StoredOffsets supplies the positions, DescribeForReport reads the details from the file, and
 * AddDetails or DetailColumns writes them out. Sounds of other formats take a shorter path from a
 * SoundReport, with SoundVerdict giving JSON and text the same word.
 */
#include "find_report.h"

#include <algorithm>
#include <cstdio>

#include "finds/find_text.h"
#include "finds/wave_codecs.h"
#include "media/find_sound.h"

namespace tolvane::cli {
namespace {

template <class T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::vector<std::int64_t> StoredOffsets(const WaveTable& waves) {
  std::vector<std::int64_t> offsets;
  // Wave numbers start at 1, while the vector starts at 0.
  for (int n = 1; n <= waves.StoredFinds(); ++n) {
    offsets.push_back(waves.WavePositions(n));
  }
  return offsets;
}

std::vector<FindDetails> DescribeForReport(const std::string& file,
                                           const std::vector<std::int64_t>& offsets,
                                           const std::optional<FileIdentity>& searched) {
  if (offsets.empty()) return {};
  FindDescriber describer(file, searched);
  std::vector<FindDetails> finds = DescribeFinds(describer, offsets);
  // Playability is checked through the describer's own file, after the details are complete, and
  // is stored in each find.
  for (FindDetails& find : finds) CheckPlayable(describer.File(), find);
  return finds;
}

void AddDetails(Json& find, const FindDetails& details) {
  const std::optional<WaveFormat>& format = details.format;
  find["size"] = OrNull(details.size);
  find["form"] = details.form;
  find["past_end"] = details.pastEnd;
  // Without a format its members are still written, as null, so a find has the same keys either
  // way.
  find["codec"] = format ? Json(format->codec) : Json(nullptr);
  find["sub_format"] = format ? OrNull(format->subFormat) : Json(nullptr);
  find["codec_name"] = format ? Json(CodecName(*format)) : Json(nullptr);
  find["channels"] = format ? Json(format->channels) : Json(nullptr);
  find["rate"] = format ? Json(format->rate) : Json(nullptr);
  find["bits"] = format ? Json(format->bits) : Json(nullptr);
  find["block_align"] = format ? Json(format->blockAlign) : Json(nullptr);
  find["data_size"] = OrNull(details.dataSize);
  find["frames"] = OrNull(details.frames);
  find["seconds"] = OrNull(details.seconds);
  find["title"] = OrNull(details.title);
  find["inside"] = OrNull(details.inside);
  find["contains"] = details.contains;
  find["playable"] = OrNull(details.playable);
  find["verdict"] = VerdictName(details.verdict);
  find["notes"] = details.notes;
}

std::string DetailColumns(const FindDetails& details) {
  return "size " + SizeText(details) + "\t" + FormText(details) + "\t" + FormatText(details) +
         "\t" + DurationText(details) + "\t" + VerdictName(details.verdict);
}

const char* SoundVerdict(const SoundReport& report) {
  // The order decides when several apply: a sound cut short is "truncated" even if it cannot be
  // decoded, and "doubtful" is left for sounds that are whole and playable.
  if (report.end == SoundEnd::Truncated) return "truncated";
  if (!report.facts.playable) return "undecodable";
  return report.doubtful ? "doubtful" : "ok";
}

void AddSoundDetails(Json& find, const SoundReport& report) {
  const SoundFacts& facts = report.facts;
  find["verdict"] = SoundVerdict(report);
  find["playable"] = facts.playable;
  // Unlike AddDetails, this leaves the format members out when there is nothing to decode, and
  // gives the reason in notes instead.
  if (facts.playable) {
    find["encoding"] = facts.encoding;
    find["channels"] = facts.channels;
    find["rate"] = facts.rate;
    find["frames"] = facts.frames;
    find["seconds"] = facts.seconds;
  } else {
    // Notes already on the find are kept, and the reason is added after them.
    if (!find.contains("notes")) find["notes"] = Json::array();
    find["notes"].push_back(facts.reason);
  }
}

std::string SoundDetailColumns(const SoundReport& report) {
  const SoundFacts& facts = report.facts;
  // The dashes fill the format and duration columns, so the verdict stays in the third.
  if (!facts.playable) return std::string("-\t-\t") + SoundVerdict(report);
  char text[160];
  std::snprintf(text, sizeof text, "%s %d ch %d Hz\t%.3f s\t%s", facts.encoding.c_str(),
                facts.channels, facts.rate, facts.seconds, SoundVerdict(report));
  return text;
}

}  // namespace tolvane::cli
