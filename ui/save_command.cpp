// Save: copies the selected find into a wave file the user names.
#include <QFile>

#include "form1.h"
#include "program.h"
#include "save_file_name.h"
#include "scan/extract_chunk.h"

namespace tolvane {

void TForm1::savebuttonClick() {
  if (!SaveDialog1->Execute()) return;
  {
    const ShownWhile pleaseWait(program_.Form4());
    PumpEvents();
    SaveDialog1->SetFileName(QFile::decodeName(SaveFileName(SaveDialog1->LocalFileName()).c_str()));
    ExtractChunk(program_.State(), OpenDialog1->LocalFileName(), SelectedWaveNumber(),
                 SaveDialog1->LocalFileName());
  }
  PumpEvents();
}

}  // namespace tolvane
