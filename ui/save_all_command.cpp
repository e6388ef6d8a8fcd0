// File > Save all...: every listed find into a folder the user chooses,
// named as tolvane-cli extract --all names them.
#include <QFile>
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

/// Refuses, writing nothing, when any of the names is taken in the folder:
/// the error box lists them, and the user picks another folder (an empty
/// one always works). A find that fails leaves no file and the others are
/// saved; the first failure is shown at the end.
void TForm1::meSaveAllClick() {
  const std::optional<QString> folder = program_.FileDialogs().AskFolder(this, saveAllFolder_);
  if (!folder) return;
  saveAllFolder_ = *folder;
  const std::vector<int> numbers = StoredFindNumbers(program_.State().Waves);
  std::optional<Error> failure;
  {
    const ShownWhile pleaseWait(program_.Form4());
    CountingFinds progress(program_.Form4(), static_cast<int>(numbers.size()));
    SaveFinds(program_.State(), OpenDialog1->LocalFileName(), numbers,
              QFile::encodeName(*folder).toStdString(), AtomicFile::Overwrite::No, progress);
    failure = progress.firstError;
  }
  PumpEvents();
  if (failure) throw *failure;
}

}  // namespace tolvane
