/*
 * Asks for a folder, takes the stored find numbers and hands both to SaveFinds, with the busy
 * state set and the wait window in use for that time. CountingFinds receives a report per saved
 * find, updates the count and keeps the first error. Run throws that error only after the inner
 * block has ended, so busy is already cleared when the failure leaves the command.
 */
#include "save_all_command.h"

#include <QFile>
#include <optional>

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
    // Later errors are dropped, but a failed find still advances the count.
    if (find.error && !firstError) firstError = find.error;
    window_.ShowCount(done, total);
    PumpEvents();
  }

  std::optional<Error> firstError;

 private:
  TForm4& window_;
};

}  // namespace

SaveAllCommand::SaveAllCommand(ScanState& state, Dialogs& dialogs, QWidget& owner,
                               const FileDialog& openDialog, TForm4& pleaseWait, BusyState& busy)
    : state_(state),
      dialogs_(dialogs),
      owner_(owner),
      openDialog_(openDialog),
      pleaseWait_(pleaseWait),
      busy_(busy) {}

void SaveAllCommand::Run() {
  const std::optional<QString> folder = dialogs_.AskFolder(&owner_, folder_);
  if (!folder) return;
  // Remembered before saving starts, so a run that fails still offers this folder next time.
  folder_ = *folder;
  const ChosenFinds finds = StoredFindNumbers(state_.Waves);
  std::optional<Error> failure;
  {
    // The copies use the source handle and the table between the pumps.
    const BusyWhile busy(busy_);
    const ShownWhile pleaseWait(pleaseWait_);
    CountingFinds progress(pleaseWait_, static_cast<int>(finds.places.size()));
    SaveFinds(state_, openDialog_.LocalFileName(), finds, QFile::encodeName(*folder).toStdString(),
              AtomicFile::Overwrite::No, progress);
    // Copied out because progress is destroyed at the end of this block.
    failure = progress.firstError;
  }
  PumpEvents();
  if (failure) throw *failure;
}

}  // namespace tolvane
