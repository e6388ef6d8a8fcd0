// A find as the media player would hear it: whether it can be decoded, and
// a picture of its samples. libsndfile reads the find inside the searched
// file through virtual I/O; nothing is copied out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "finds/find_details.h"

namespace tolvane {

/// Sets details.playable: whether the media player can decode the find
/// (what MediaPlayer::Open() would accept, the sound device aside). When it
/// cannot, libsndfile's reason goes to the notes and an "ok" verdict becomes
/// "undecodable". Never raises: a file that cannot be read is not playable.
/// Reads through the searched file as the describer has it open and windowed
/// (FindDescriber::File()), so that a thousand finds cost no opens and the
/// header bytes no second read.
void CheckPlayable(const std::shared_ptr<WindowReader>& file, FindDetails& details);

/// What the decoder makes of a sound of any format.
struct SoundFacts {
  bool playable = false;
  int channels = 0;
  int rate = 0;
  std::int64_t frames = 0;
  double seconds = 0;
  /// The decoder's name of the encoding; empty when it cannot decode it.
  std::string encoding;
  /// Why it cannot be played, in words for a person; empty when it can.
  std::string reason;
};

/// Opens the bytes [offset, offset + size) of file (clipped to its end: the
/// open file, or a stream's decoded bytes) as a sound of any format the
/// decoder reads, through the same windowed reads as CheckPlayable. Never raises: a sound that
/// cannot be decoded or read is not playable, with the reason.
SoundFacts DescribeSound(const std::shared_ptr<ByteSource>& file, std::int64_t offset,
                         std::int64_t size);

/// The lowest and highest sample of one picture column, over all channels.
struct WaveformColumn {
  float min = 0;
  float max = 0;
};

/// The picture of one channel, or of several merged: one column per share
/// of the frames.
using WaveformTrace = std::vector<WaveformColumn>;

/// columns (>= 1) columns of the find's decoded samples (a find whose form
/// is not WAVE: of any format the decoder reads), the frames split
/// evenly between them; fewer when it has fewer frames. One trace per
/// channel when the find has at most maxTraces channels, else one trace of
/// all of them merged (maxTraces 1 always merges). Memory use is bounded
/// whatever the find's length. Raises MediaError with the reason when the
/// find cannot be decoded, IoError when the file cannot be opened.
std::vector<WaveformTrace> Waveform(const std::string& fileName, const FindDetails& details,
                                    int columns, int maxTraces);

}  // namespace tolvane
