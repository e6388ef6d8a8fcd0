// File > Save all...: every listed find into a folder the user chooses,
// named as tolvane-cli extract --all names them.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <optional>

#include "form1.h"
#include "program.h"
#include "scan/save_finds.h"

namespace tolvane {
namespace {

/// The please-wait window counting the finds, its own text back afterwards.
class CountingFinds final : public SaveObserver {
 public:
  CountingFinds(TForm4& window, int total) : window_(window) {
    window_.ShowCount(0, total);
    PumpEvents();
  }
  ~CountingFinds() override { window_.ShowOwnText(); }
  CountingFinds(const CountingFinds&) = delete;
  CountingFinds& operator=(const CountingFinds&) = delete;

  void Saved(const SavedFind& find, int done, int total, std::int64_t) override {
    if (find.error && !firstError) firstError = find.error;
    window_.ShowCount(done, total);
    PumpEvents();
  }

  std::optional<Error> firstError;

 private:
  TForm4& window_;
};

}  // namespace

/// While the finds are saved the user interface runs between them: Open,
/// Play, Save and Save all are unavailable meanwhile, as they would use the
/// source handle and the table the copies use. Afterwards Open is available
/// again and the others if finds are listed (File > Close may have emptied
/// the list meanwhile).
class TForm1::SaveAllSession {
 public:
  explicit SaveAllSession(TForm1& form) : form_(form) { SetAvailable(false); }
  ~SaveAllSession() {
    SetAvailable(form_.ComboBox1->count() > 0);
    form_.me1p1->setEnabled(true);
  }
  SaveAllSession(const SaveAllSession&) = delete;
  SaveAllSession& operator=(const SaveAllSession&) = delete;

 private:
  void SetAvailable(bool available) {
    form_.me1p1->setEnabled(available);
    form_.playbutton->setEnabled(available);
    form_.savebutton->setEnabled(available);
    form_.meSaveAll->setEnabled(available);
  }

  TForm1& form_;
};

/// Refuses, writing nothing, when any of the names is taken in the folder:
/// the error box lists them, and the user picks another folder (an empty
/// one always works). A find that fails leaves no file and the others are
/// saved; the first failure is shown at the end.
void TForm1::meSaveAllClick() {
  const std::optional<QString> folder = program_.FileDialogs().AskFolder(this, saveAllFolder_);
  if (!folder) return;
  saveAllFolder_ = *folder;
  const ChosenFinds finds = StoredFindNumbers(program_.State().Waves);
  std::optional<Error> failure;
  {
    const SaveAllSession session(*this);
    const ShownWhile pleaseWait(program_.Form4());
    CountingFinds progress(program_.Form4(), static_cast<int>(finds.places.size()));
    SaveFinds(program_.State(), OpenDialog1->LocalFileName(), finds,
              QFile::encodeName(*folder).toStdString(), AtomicFile::Overwrite::No, progress);
    failure = progress.firstError;
  }
  PumpEvents();
  if (failure) throw *failure;
}

}  // namespace tolvane
