/*
 * Saves the finds it is given into one chosen folder and reports how each turned out. Both runs
 * only build the list and its folder option; Save does the rest: it asks for the folder, settles
 * names already taken there, then lets SaveFinds write. A tally receives each result during the
 * writing, drives the counting window and afterwards supplies the figures and rows of the summary.
 */
#include "save_all_command.h"

#include <QFile>
#include <QStringList>
#include <filesystem>

#include "base/explain.h"
#include "finds/place_text.h"
#include "ui/windows/progress_window.h"
#include "ui/windows/saving_window.h"

namespace tolvane {
namespace {

/// What happened to each find, and the count in the saving window.
class SaveTally final : public SaveObserver {
 public:
  SaveTally(SavingWindow& window, int total,
            const std::function<void(int number, const std::string& path)>& saved)
      : window_(window), saved_(saved) {
    // Shows zero and lets events through before the first file is written, so the window does not
    // stay blank during a long first copy.
    window_.ShowCount(0, total);
    PumpEvents();
  }

  void Saved(const SavedFind& find, int done, int total, std::int64_t) override {
    // A failure is recorded here rather than thrown, so it can be listed in the summary; the
    // callback hears only of finds that were written.
    if (find.error) {
      failed.push_back(find);
    } else {
      ++savedCount;
      if (saved_) saved_(static_cast<int>(find.number), find.path);
    }
    // Failures advance the count too. The pump lets the window repaint and clicks be handled
    // between finds.
    window_.ShowCount(done, total);
    PumpEvents();
  }

  int savedCount = 0;
  std::vector<SavedFind> failed;

 private:
  SavingWindow& window_;
  // A reference, not a copy: the function passed in must outlive the tally.
  const std::function<void(int number, const std::string& path)>& saved_;
};

QString Finds(std::size_t count) {
  return count == 1 ? QStringLiteral("1 find") : QStringLiteral("%1 finds").arg(count);
}

/// The summary: saved, skipped, failed, not reached.
QString Summary(const QString& folder, std::size_t total, std::size_t skipped,
                const SaveTally& tally, bool stopped) {
  QStringList lines;
  // The last two texts go in with one arg call, so a folder name that contains "%1" is not taken
  // for a placeholder.
  lines.append(
      QStringLiteral("Saved %1 of %2 in %3.").arg(tally.savedCount).arg(Finds(total), folder));
  if (skipped > 0)
    lines.append(
        QStringLiteral("Skipped %1: the folder held the file already.").arg(Finds(skipped)));
  if (!tally.failed.empty())
    lines.append(QStringLiteral("Failed %1:").arg(Finds(tally.failed.size())));
  // Every find that was dealt with, whatever the outcome. With 10 in total, 2 skipped, 5 saved and
  // 1 failed this is 8, so a stop reports 2 finds not saved.
  const std::size_t through = skipped + tally.savedCount + tally.failed.size();
  if (stopped) {
    lines.append(QStringLiteral("Stopped: %1 not saved.").arg(Finds(total - through)));
  }
  return lines.join(QLatin1Char('\n'));
}

/// Each find that failed: its number and where it lies, the name it was to
/// have, and why (the error box's German text and what it means for the
/// file).
QList<Dialogs::SummaryRow> FailedRows(const std::string& source, const SaveTally& tally) {
  QList<Dialogs::SummaryRow> rows;
  // Saved() puts only finds with an error into this list, which is why the error is dereferenced
  // below without a test.
  for (const SavedFind& find : tally.failed) {
    const FindPlace place{find.number, find.offset, std::nullopt, find.layers, find.name};
    rows.append({QStringLiteral("%1 at %2")
                     .arg(find.number)
                     .arg(QString::fromStdString(WhereText({}, place))),
                 QString::fromStdString(std::filesystem::path(find.path).filename().string()),
                 QStringLiteral("%1 (%2)").arg(
                     QString::fromUtf8(MessageText(find.error->what())),
                     QString::fromStdString(Explain(*find.error, {source, find.path})))});
  }
  return rows;
}

}  // namespace

SaveAllCommand::SaveAllCommand(ScanState& state, Dialogs& dialogs, QWidget& owner,
                               const FileDialog& openDialog, const ListedFinds& listed,
                               BusyState& busy)
    : state_(state),
      dialogs_(dialogs),
      owner_(&owner),
      openDialog_(openDialog),
      listed_(listed),
      busy_(busy),
      window_(new SavingWindow(owner)) {}

void SaveAllCommand::Run(Folders folders) {
  ChosenFinds finds = listed_.All();
  finds.keepFolders = folders == Folders::Kept;
  Save(std::move(finds));
}

void SaveAllCommand::RunSelected(const std::vector<int>& numbers, Folders folders) {
  ChosenFinds finds = listed_.Chosen(numbers);
  finds.keepFolders = folders == Folders::Kept;
  Save(std::move(finds));
}

void SaveAllCommand::Save(ChosenFinds finds) {
  const std::optional<QString> folder = dialogs_.AskFolder(owner_, folder_);
  if (!folder) return;
  // Remembered before anything else can end the run, so a later cancel or error still leaves this
  // folder as the one offered next.
  folder_ = *folder;
  const std::string directory = QFile::encodeName(*folder).toStdString();
  const std::string source = openDialog_.LocalFileName();
  // Taken before Skip shortens the list: of 10 finds with 3 names taken, Skip leaves 7 and gives 3
  // skipped below, while Replace leaves 10 and gives 0.
  const std::size_t total = finds.places.size();
  AtomicFile::Overwrite overwrite = AtomicFile::Overwrite::No;
  // Opened once: what is looked at and what is written are in one folder.
  const tolvane::Folder target = tolvane::Folder::Make(directory);
  const std::vector<FindPlace> taken = TakenFinds(source, finds, target);
  if (!taken.empty()) {
    switch (dialogs_.AskTaken(owner_, *folder, static_cast<int>(taken.size()),
                              static_cast<int>(total))) {
      case Dialogs::Taken::Cancel:
        return;
      case Dialogs::Taken::Replace:
        overwrite = AtomicFile::Overwrite::Yes;
        break;
      case Dialogs::Taken::Skip:
        finds = Without(finds, taken);
        break;
    }
  }
  const std::size_t skipped = total - finds.places.size();
  bool stopped = false;
  // Declared outside the busy scope because the summary reads it after the window is gone, but
  // filled inside it, once the window is shown.
  std::optional<SaveTally> tally;
  {
    // The copies use the source handle and the table between the pumps.
    const BusyWhile busy(busy_);
    const ShownWhile saving(*window_);
    tally.emplace(*window_, static_cast<int>(finds.places.size()), saved_);
    try {
      SaveFinds(state_, source, finds, target, overwrite, *tally, &window_->StopRequested());
    } catch (const Interrupted&) {
      // Only an interruption counts as a stop and still leads to the summary. Other exceptions
      // leave Save, and the scope guards are unwound on the way.
      stopped = true;
    }
  }
  PumpEvents();
  // Asked after the pump, since events handled there may change the answer. When it is true, no
  // summary is opened.
  if (busy_.Closing()) return;
  dialogs_.ShowSummary(owner_, QStringLiteral("Saved finds"),
                       Summary(*folder, total, skipped, *tally, stopped),
                       FailedRows(source, *tally));
}

}  // namespace tolvane
