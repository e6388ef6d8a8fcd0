// play FILE NUMBER: one find copied to a private file and played.
#include <chrono>
#include <thread>

#include "commands.h"
#include "interrupt_as_stop.h"
#include "media/media_player.h"
#include "save/extract_chunk.h"
#include "search_for_finds.h"
#include "temp_file.h"

namespace tolvane::cli {

int RunPlay(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  ScanState state;
  // Until the program ends a signal stops the command, never the program,
  // so that the copy is always deleted.
  const InterruptAsStop interrupt(&state.StopRequested);
  const TempFile copy("tolvane-play-");
  // The table's search, or with --formats the engine's, which meets every
  // format the player decodes.
  FindPlace place;
  if (options.FindsSounds()) {
    place = LocateFind(options, state, ParseWaveNumber(options.operands[1]));
    // A find inside streams is decoded into the private copy too.
    const SearchPlugins plugins(options.Choice());
    ExtractChunkAt(state, file, place, kUnlimitedRules.length, copy.Path(), &state.StopRequested,
                   &plugins.AllUnpackers());
  } else {
    const int number = SearchForChosenFind(options, state, err);
    place = {number, state.Waves.WavePositions(number), std::nullopt, {}, {}};
    ExtractChunk(state, file, number, copy.Path(), &state.StopRequested);
  }
  MediaPlayer player;
  player.SetFileName(copy.Path());
  player.Open(options.FindsSounds() ? SoundKinds::Any : SoundKinds::Waves);
  out << "playing find " << place.number << " at " << PlaceText(place.offset, place.layers)
      << std::endl;
  player.Play();
  // Ctrl-C here is the ordinary way to end the sound: status 0.
  while (!player.Finished() && !InterruptAsStop::Requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Flushed(out, err, 0);
}

}  // namespace tolvane::cli
