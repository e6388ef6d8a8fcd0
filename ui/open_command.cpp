#include "open_command.h"

#include <QAction>
#include <QDir>

#include "scan/search.h"
#include "search_progress.h"

namespace tolvane {
namespace {

/// The main window while a search runs, and after it however it ends: busy
/// meanwhile. At the end the window shows only finds of the file named in
/// "File:": those stored so far, also after a search that failed part-way;
/// after one that failed before it searched anything (the file could not be
/// opened) it is as after File > Close, since the table still holds the
/// previous file's finds. Then the Searching window is hidden and the
/// commands are available again.
class SearchSession {
 public:
  /// Busy first, then the Searching window shows.
  SearchSession(const WaveTable& waves, TForm3& searching, FindsDisplay& display, BusyState& busy)
      : busy_(busy),
        waves_(waves),
        searching_(searching),
        display_(display),
        searchesBefore_(waves.Searches()) {
    searching_.show();
  }
  ~SearchSession() {
    if (waves_.Searches() == searchesBefore_) {
      display_.ShowFileName(QStringLiteral("none"));
      display_.ShowFinds(0);
    } else {
      display_.ShowFinds(waves_.StoredFinds());
    }
    searching_.hide();
  }
  SearchSession(const SearchSession&) = delete;
  SearchSession& operator=(const SearchSession&) = delete;

 private:
  const BusyWhile busy_;
  const WaveTable& waves_;
  TForm3& searching_;
  FindsDisplay& display_;
  const std::uint32_t searchesBefore_;
};

}  // namespace

OpenCommand::OpenCommand(ScanState& state, FileDialog& openDialog, const QAction& original,
                         TForm3& searching, FindsDisplay& display, BusyState& busy)
    : state_(state),
      openDialog_(openDialog),
      original_(original),
      searching_(searching),
      display_(display),
      busy_(busy) {}

void OpenCommand::Run() {
  state_.StopRequested = false;
  if (!openDialog_.Execute()) return;
  SearchChosenFile();
}

void OpenCommand::Run(const QString& fileName) {
  state_.StopRequested = false;
  openDialog_.SetFileName(QDir::current().absoluteFilePath(fileName));
  SearchChosenFile();
}

void OpenCommand::SearchChosenFile() {
  const SearchMethod method =
      original_.isChecked() ? SearchMethod::Original : SearchMethod::Alternate;
  searching_.SetStopVisible(method == SearchMethod::Alternate);
  found_ = 0;
  const SearchSession session(state_.Waves, searching_, display_, busy_);
  searching_.repaint();
  PumpEvents();
  display_.ShowFileName(openDialog_.FileName());
  SearchProgress progress(searching_, found_);
  Search(method, state_, openDialog_.LocalFileName(), progress);
}

}  // namespace tolvane
