// TForm1, the main window: the menu, the searched file's name, the number
// of finds, the list of find numbers, Play and Save. The long commands are
// objects of their own (open_command.h, save_command.h, play_command.h,
// save_all_command.h), each given only what it uses; this window routes its
// menu items and buttons to them, runs the small commands itself, and holds
// the one busy state that decides which commands are available.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "media/media_player.h"
#include "ui/commands/listed_finds.h"
#include "ui/commands/open_command.h"
#include "ui/windows/busy_state.h"
#include "ui/windows/file_dialog.h"
#include "ui/workspace/finds_window.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane {

class PlayCommand;
class Program;
class SaveAllCommand;
class SaveCommand;

class TForm1 final : public QMainWindow, public BusyState, private FindsDisplay, private FindList {
 public:
  /// Builds the window for program, which must outlive it. The commands
  /// reach program's other windows only when they run.
  explicit TForm1(Program& program);
  ~TForm1() override;

  /// Whether the player may hold the temporary file: false until the first
  /// successful Play, then true for good.
  bool PlayerOpen() const;
  /// MediaPlayer1, which only Play and FormClose drive.
  const MediaPlayer& Player() const;

  /// File > Open with fileName chosen in its dialog (a relative name is
  /// taken from the working directory): the same search, windows and error
  /// box, and Save, Play and the next Open take the name from there. For a
  /// file given at start or dropped on the window; does nothing while busy.
  void OpenFile(const QString& fileName);

  /// While busy, Open, Play, Save and Save all are unavailable and a close
  /// of the window waits for the end of the command (busy_state.h). Play,
  /// Save and Save all are available otherwise when finds are listed.
  void SetBusy(bool busy) override;
  bool IsBusy() const override { return busy_; }
  bool Closing() const override { return closed_; }

 protected:
  /// Any close of the window (Exit, the close button, Alt+F4) runs
  /// FormClose once. Qt then posts the end of the event loop, as the main
  /// window is the only one whose close counts for that. While busy the
  /// window is not hidden: the quit is posted, the command runs to its
  /// end, and the program ends when it has returned.
  void closeEvent(QCloseEvent* event) override;

 private:
  void me1p1Click();      // File > Open
  void me1p2Click();      // File > Close
  void me1p3Click();      // File > Exit
  void me1p4Click();      // File > Finds...
  void meSaveAllClick();  // File > Save all...
  void me3Click();        // About...
  void savebuttonClick();
  /// The files Save and Save repaired work on, for the error box.
  CommandFiles SaveFiles() const;
  void playbuttonClick();
  void FormClose();
  /// A file dropped on the window: searched unless it is a folder, missing
  /// or unreadable, which the error box refuses, the list left as it was.
  void DropFile(const QString& fileName);
  /// The searched file and the folder of the last Save all.
  CommandFiles SaveAllFiles() const;
  /// A find was saved to path: the Finds window marks it.
  void RecordSaved(int number, const std::string& path);

  /// The one place that decides which commands are available.
  void UpdateCommands();

  // FindsDisplay, for File > Open.
  void ShowFileName(const QString& text) override;
  /// Also makes Play, Save and Save all available when count > 0 and not
  /// busy, and has the Finds window follow.
  void ShowFinds(int count) override;
  void SearchBegins() override;

  // FindList, for the Finds window.
  int Count() const override;
  int Current() const override;
  void Select(int index) override;
  FindPlace Place(int index) const override { return listed_.Place(index + 1); }
  bool CommandsAvailable() const override;
  void Play() override;
  void PlayFrom(double seconds) override;
  void Stop() override;
  void SetVolume(double volume) override;
  int Playing() const override;
  double PlayedSeconds() const override;
  void Save() override;
  void SaveAll(bool keepFolders) override;
  void SaveRepaired() override;
  void SaveSelected(const std::vector<int>& indexes, bool keepFolders) override;
  const std::map<int, std::string>& SavedFinds() const override { return saved_; }
  std::string SearchedFile() const override;
  QString SearchStatus() const override { return searchStatus_; }
  bool WiderSearchHelps() const override { return widerSearchHelps_; }
  bool CanSearch() const override { return !busy_; }
  void Open() override;
  void SearchWithoutLimits() override;

  /// Runs command, which the Finds window asked for, with its dialogs and
  /// boxes over that window: over the main window they would raise it
  /// above the one the user works in.
  void OverFinds(const std::function<void()>& command);
  /// The window every dialog and box opens over from now on.
  void SetDialogOwner(QWidget& owner);

  /// Notes what an Open about to run needs for its status line afterwards.
  void SearchStarts();

  Program& program_;
  /// What the main window lists, by the search that filled it.
  ListedFinds listed_;
  bool busy_ = false;
  bool closed_ = false;

  QLabel* Label2;
  QLabel* Label4;
  QComboBox* ComboBox1;
  QPushButton* playbutton;
  QPushButton* savebutton;
  QAction* me1p1;
  QAction* me2p1;
  /// "All sound formats": marked, Open searches for sounds of every format.
  QAction* meFormats;
  /// "Inside compressed data": marked, Open decodes and searches it too.
  QAction* meCompressed;
  QAction* meSaveAll;
  FileDialog* OpenDialog1;
  FileDialog* SaveDialog1;
  /// Made at the first File > Finds..., a child that goes with this window.
  FindsWindow* findsWindow_ = nullptr;
  /// The files the listed finds were saved to, by list index; emptied when
  /// the list is.
  std::map<int, std::string> saved_;
  /// The status line of the last search (search_status.h), and what an
  /// Open notes before it runs to make it.
  QString searchStatus_;
  bool widerSearchHelps_ = false;
  /// The files the command under way works on, for the error box's
  /// explanation; unset: the searched file alone.
  std::function<CommandFiles()> errorFiles_;
  bool originalSearch_ = true;
  std::uint32_t searchesBefore_ = 0;

  std::unique_ptr<OpenCommand> open_;
  std::unique_ptr<SaveCommand> save_;
  std::unique_ptr<PlayCommand> play_;
  std::unique_ptr<SaveAllCommand> saveAll_;
};

}  // namespace tolvane
