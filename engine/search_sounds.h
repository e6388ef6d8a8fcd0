// The engine's search for sounds of any format, by their recognizers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/deep_search.h"
#include "plugin/find_sink.h"
#include "plugin/search_observer.h"
#include "plugin/sound_recognizer.h"
#include "plugin/unpacker.h"
#include "scan_state.h"
#include "search.h"

namespace tolvane {

/// Searches fileName for sounds of the recognizers' formats, delivering each
/// find with its format and extent to sink, as SearchInto() does with
/// kUnlimitedRules (64-bit offsets, holes passed over, a stop seen between
/// reads and finds). Every byte position is tried; where several formats
/// start at one, they are tried in the recognizers' order. The original
/// method lists finds inside finds, as it does with waves, except that a
/// stream of frames or pages (FLAC, Ogg, MP3) is not found again at its own
/// frames; the alternate one goes on after the end of each find.
///
/// With deep, streams of compressed data that its unpackers find are
/// decoded and their bytes searched the same way, by the same recognizers
/// and unpackers, to deep->limits' depth: each stream is decoded once, its
/// finds delivered with the layers around them as it decodes, and the
/// stream is reported to sink after them, when its end or cap tells its
/// size and verdict. A stream's own bytes are not searched again at the
/// level it was found at. Memory stays bounded by the depth, not by what
/// the streams hold.
void SearchSounds(SearchMethod method, ScanState& state, const std::string& fileName,
                  SearchObserver& observer, FindSink& sink, const Recognizers& recognizers,
                  const DeepSearch* deep = nullptr);

}  // namespace tolvane
