// Play: copies the selected find to "temp.wav" in this copy's private
// directory and plays it; FormClose: the main window's shutdown step that
// releases both.
#include "form1.h"
#include "program.h"
#include "scan/extract_chunk.h"

namespace tolvane {

void TForm1::playbuttonClick() {
  std::string copy;
  {
    const ShownWhile pleaseWait(program_.Form4());
    PumpEvents();
    // The player may still hold the file that the copy rewrites.
    if (playerOpen_) MediaPlayer1.Close();
    PumpEvents();
    copy = TempWavePath();
    ExtractChunk(program_.State(), OpenDialog1->LocalFileName(), SelectedWaveNumber(), copy);
  }
  PumpEvents();
  // What the player cannot play is silence, not an error for the user:
  // whatever fails here (MediaError above all) is swallowed.
  try {
    MediaPlayer1.SetFileName(copy);
    MediaPlayer1.Open();
    MediaPlayer1.Play();
    playerOpen_ = true;
  } catch (const std::exception&) {
  }
}

void TForm1::FormClose() {
  if (playerOpen_) MediaPlayer1.Close();
  // With the directory, and the leftovers of copies that crashed. What is
  // missing or cannot be deleted is left alone without a word.
  tempDir_.Remove();
}

std::string TForm1::TempWavePath() { return tempDir_.FilePath("temp.wav"); }

}  // namespace tolvane
