// File > Open: asks for a file, searches it by the marked method with the
// Searching window on screen, and shows the finds in the main window. A file
// given at start or dropped on the window takes the same way after the dialog.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "form1.h"
#include "program.h"
#include "scan/search.h"
#include "search_progress.h"

namespace tolvane {

/// The main window while a search runs, and after it however it ends:
/// Open, Play, Save and Save all are unavailable meanwhile, because they
/// would use the file handle and the table the search holds (Close, the
/// method items, About... and Exit stay). At the end the window shows only finds of the
/// file named in "File:": those stored so far, also after a search that
/// failed part-way; after one that failed before it searched anything (the
/// file could not be opened) it is as after File > Close, since the table
/// still holds the previous file's finds. Then the Searching window is
/// hidden and Open is available again.
class TForm1::SearchSession {
 public:
  /// Makes the commands unavailable, then shows the Searching window.
  explicit SearchSession(TForm1& form)
      : form_(form), searchesBefore_(form.program_.State().Waves.Searches()) {
    form_.searchRunning_ = true;
    form_.me1p1->setEnabled(false);
    form_.playbutton->setEnabled(false);
    form_.savebutton->setEnabled(false);
    form_.meSaveAll->setEnabled(false);
    form_.program_.Form3().show();
  }
  ~SearchSession() {
    const WaveTable& waves = form_.program_.State().Waves;
    if (waves.Searches() == searchesBefore_) {
      form_.me1p2Click();
    } else {
      form_.ShowFinds(waves.StoredFinds());
    }
    form_.program_.Form3().hide();
    form_.me1p1->setEnabled(true);
    form_.searchRunning_ = false;
  }
  SearchSession(const SearchSession&) = delete;
  SearchSession& operator=(const SearchSession&) = delete;

 private:
  TForm1& form_;
  const std::uint32_t searchesBefore_;
};

void TForm1::me1p1Click() {
  program_.State().StopRequested = false;
  if (!OpenDialog1->Execute()) return;
  SearchChosenFile();
}

void TForm1::OpenFile(const QString& fileName) {
  program_.Errors().Guard([&] {
    program_.State().StopRequested = false;
    OpenDialog1->SetFileName(QDir::current().absoluteFilePath(fileName));
    SearchChosenFile();
  });
}

void TForm1::SearchChosenFile() {
  const SearchMethod method = me2p1->isChecked() ? SearchMethod::Original : SearchMethod::Alternate;
  TForm3& searching = program_.Form3();
  searching.SetStopVisible(method == SearchMethod::Alternate);
  const SearchSession session(*this);
  searching.repaint();
  PumpEvents();
  ShowFileName(OpenDialog1->FileName());
  SearchProgress progress(searching);
  Search(method, program_.State(), OpenDialog1->LocalFileName(), progress);
}

}  // namespace tolvane
