// File > Open: asks for a file, searches it by the marked method with the
// Searching window on screen, and shows the finds in the main window. A file
// given at start or dropped on the window takes the same way after the dialog.
// With "All sound formats" or "Inside compressed data" marked, the search is
// the 64-bit engine's, for sounds of every format or inside compressed data
// too; the Finds window's "Search without limits" runs that engine on the
// file searched last.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/scan_state.h"
#include "listed_finds.h"
#include "ui/windows/busy_state.h"
#include "ui/windows/file_dialog.h"
#include "ui/windows/form3.h"

class QAction;

namespace tolvane {

/// What File > Open shows in the main window.
class FindsDisplay {
 public:
  /// "File:": the searched file's path, or "none".
  virtual void ShowFileName(const QString& text) = 0;
  /// "Number of wavs:" and the list "1".."count" with "1" selected; or "0"
  /// and an empty list.
  virtual void ShowFinds(int count) = 0;
  /// A search of the chosen file is about to run: whatever shows the last
  /// search's finds beside the list lets them go (the list keeps them until
  /// ShowFinds()).
  virtual void SearchBegins() = 0;

 protected:
  ~FindsDisplay() = default;
};

class OpenCommand {
 public:
  /// original: the menu item whose mark chooses the original method;
  /// allFormats: the one whose mark has every sound format searched for;
  /// compressed: the one whose mark has compressed data decoded and
  /// searched. The search fills listed. The arguments must outlive the
  /// command; searching is used only by the runs.
  OpenCommand(ScanState& state, FileDialog& openDialog, const QAction& original,
              const QAction& allFormats, const QAction& compressed, ListedFinds& listed,
              TForm3& searching, FindsDisplay& display, BusyState& busy);

  /// me1p1Click: clears StopRequested, runs the open dialog and searches the
  /// file chosen there; a cancel ends the command with nothing changed.
  void Run();
  /// The same with fileName chosen in the dialog (a relative name is taken
  /// from the working directory). The caller makes sure the main window is
  /// not busy.
  void Run(const QString& fileName);
  /// Searches the file searched last again, by the marked method, with the
  /// 64-bit engine: waves without the table's limits, or sounds of every
  /// format when that item is marked. The caller makes sure the main window
  /// is not busy.
  void RunWithoutLimits();

  /// How many finds the last search met, also those beyond the table and
  /// also when it was stopped or failed part-way; 0 before the first.
  std::uint64_t Found() const { return found_; }

 private:
  /// The steps after the dialog, on the name the dialog holds.
  void SearchChosenFile(SearchScope scope);
  /// The scope of the marked items; table: whether the table's search is
  /// wanted when no item asks for the engine.
  SearchScope MarkedScope(bool table) const;

  ScanState& state_;
  FileDialog& openDialog_;
  const QAction& original_;
  const QAction& allFormats_;
  const QAction& compressed_;
  ListedFinds& listed_;
  TForm3& searching_;
  FindsDisplay& display_;
  BusyState& busy_;
  std::uint64_t found_ = 0;
};

}  // namespace tolvane
