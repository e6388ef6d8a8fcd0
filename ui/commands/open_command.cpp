#include "open_command.h"

#include <QAction>
#include <QDir>

#include "engine/search.h"
#include "engine/search_sounds.h"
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
  SearchSession(const ListedFinds& listed, TForm3& searching, FindsDisplay& display,
                BusyState& busy)
      : busy_(busy),
        listed_(listed),
        searching_(searching),
        display_(display),
        searchesBefore_(listed.Searches()) {
    display_.SearchBegins();
    searching_.show();
  }
  ~SearchSession() {
    if (listed_.Searches() == searchesBefore_) {
      display_.ShowFileName(QStringLiteral("none"));
      display_.ShowFinds(0);
    } else {
      display_.ShowFinds(listed_.Count());
    }
    searching_.hide();
  }
  SearchSession(const SearchSession&) = delete;
  SearchSession& operator=(const SearchSession&) = delete;

 private:
  const BusyWhile busy_;
  const ListedFinds& listed_;
  TForm3& searching_;
  FindsDisplay& display_;
  const std::uint32_t searchesBefore_;
};

}  // namespace

OpenCommand::OpenCommand(ScanState& state, FileDialog& openDialog, const QAction& original,
                         const QAction& allFormats, const QAction& compressed, ListedFinds& listed,
                         TForm3& searching, FindsDisplay& display, BusyState& busy)
    : state_(state),
      openDialog_(openDialog),
      original_(original),
      allFormats_(allFormats),
      compressed_(compressed),
      listed_(listed),
      searching_(searching),
      display_(display),
      busy_(busy) {}

void OpenCommand::Run() {
  state_.StopRequested = false;
  if (!openDialog_.Execute()) return;
  SearchChosenFile(MarkedScope(true));
}

void OpenCommand::Run(const QString& fileName) {
  state_.StopRequested = false;
  openDialog_.SetFileName(QDir::current().absoluteFilePath(fileName));
  SearchChosenFile(MarkedScope(true));
}

void OpenCommand::RunWithoutLimits() {
  state_.StopRequested = false;
  SearchChosenFile(MarkedScope(false));
}

SearchScope OpenCommand::MarkedScope(bool table) const {
  SearchScope scope{table, allFormats_.isChecked(), compressed_.isChecked()};
  if (scope.allFormats || scope.compressed) scope.table = false;
  return scope;
}

void OpenCommand::SearchChosenFile(SearchScope scope) {
  const SearchMethod method =
      original_.isChecked() ? SearchMethod::Original : SearchMethod::Alternate;
  // The engine's searches may take long whatever the method: Stop is offered.
  searching_.SetStopVisible(method == SearchMethod::Alternate || !scope.table);
  // A search of every format or inside compressed data says how far it is.
  searching_.SetProgressVisible(scope.allFormats || scope.compressed);
  found_ = 0;
  FindSink& sink = listed_.Start(scope);
  const SearchSession session(listed_, searching_, display_, busy_);
  searching_.repaint();
  PumpEvents();
  display_.ShowFileName(openDialog_.FileName());
  SearchProgress progress(searching_, found_);
  const std::string file = openDialog_.LocalFileName();
  const SearchPlugins& plugins = listed_.Plugins();
  if (scope.table) {
    Search(method, state_, file, progress);
  } else if (!plugins.Choice().FindsSounds()) {
    SearchInto(method, state_, file, progress, sink, kUnlimitedRules);
  } else {
    SearchSounds(method, state_, file, progress, sink, plugins.SoundRecognizers(), plugins.Deep());
  }
}

}  // namespace tolvane
