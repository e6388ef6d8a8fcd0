// Play: copies the selected find to "temp.wav" beside the program and plays
// it; FormClose: the main window's shutdown step that releases both.
#include <unistd.h>

#include "form1.h"
#include "program.h"
#include "scan/extract_chunk.h"

namespace tolvane {

void TForm1::playbuttonClick() {
  {
    const ShownWhile pleaseWait(program_.Form4());
    PumpEvents();
    // The player may still hold the file that the copy rewrites.
    if (playerOpen_) MediaPlayer1.Close();
    PumpEvents();
    ExtractChunk(program_.State(), OpenDialog1->LocalFileName(), SelectedWaveNumber(),
                 TempWavePath());
  }
  PumpEvents();
  // What the player cannot play is silence, not an error for the user:
  // whatever fails here (MediaError above all) is swallowed.
  try {
    MediaPlayer1.SetFileName(TempWavePath());
    MediaPlayer1.Open();
    MediaPlayer1.Play();
    playerOpen_ = true;
  } catch (const std::exception&) {
  }
}

void TForm1::FormClose() {
  if (playerOpen_) MediaPlayer1.Close();
  // Also one left by an earlier run. A file that is missing or cannot be
  // deleted is left alone without a word, and so is a directory of that name.
  ::unlink(TempWavePath().c_str());
}

std::string TForm1::TempWavePath() const { return programDir_ + "temp.wav"; }

}  // namespace tolvane
