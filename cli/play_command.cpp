// play FILE NUMBER: one find copied to a private file and played.
#include <chrono>
#include <thread>

#include "commands.h"
#include "interrupt_as_stop.h"
#include "media/media_player.h"
#include "scan/extract_chunk.h"
#include "search_for_finds.h"
#include "temp_file.h"

namespace tolvane::cli {

int RunPlay(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  ScanState state;
  // Until the program ends a signal stops the command, never the program,
  // so that the copy is always deleted.
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = SearchForChosenFind(options, state, err);
  const TempFile copy("tolvane-play-");
  ExtractChunk(state, file, number, copy.Path(), &state.StopRequested);
  MediaPlayer player;
  player.SetFileName(copy.Path());
  player.Open();
  out << "playing find " << number << " at offset " << state.Waves.WavePositions(number)
      << std::endl;
  player.Play();
  // Ctrl-C here is the ordinary way to end the sound: status 0.
  while (!player.Finished() && !InterruptAsStop::Requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Flushed(out, err, 0);
}

}  // namespace tolvane::cli
