// TForm1, the main window: the menu, the searched file's name, the number
// of finds, the list of find numbers, Play and Save. Its command handlers
// live in files of their own (open_command.cpp, save_command.cpp,
// play_command.cpp, save_all_command.cpp); this file's are the small ones.
#pragma once

#include <QMainWindow>
#include <string>

#include "file_dialog.h"
#include "media/media_player.h"
#include "private_temp_dir.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane {

class FindsWindow;
class Program;

class TForm1 final : public QMainWindow {
 public:
  /// Builds the window for program, which must outlive it.
  explicit TForm1(Program& program);

  /// Whether the player may hold the temporary file: false until the first
  /// successful Play, then true for good.
  bool PlayerOpen() const { return playerOpen_; }
  /// MediaPlayer1, which only Play and FormClose drive.
  const MediaPlayer& Player() const { return MediaPlayer1; }

  /// File > Open with fileName chosen in its dialog (a relative name is
  /// taken from the working directory): the same search, windows and error
  /// box, and Save, Play and the next Open take the name from there. For a
  /// file given at start or dropped on the window; the caller makes sure no
  /// search runs.
  void OpenFile(const QString& fileName);
  /// What the Finds window follows and drives: the list of find numbers,
  /// the Play button, and the name of the file the list's finds are in.
  QComboBox& WaveNumbers() const { return *ComboBox1; }
  QPushButton& PlayButton() const { return *playbutton; }
  std::string SearchedFile() const { return OpenDialog1->LocalFileName(); }

 protected:
  /// Any close of the window (Exit, the close button, Alt+F4) runs
  /// FormClose once. Qt then posts the end of the event loop, as the main
  /// window is the only one whose close counts for that. During a search
  /// the window is not hidden: the quit is posted, the search runs to its
  /// end, and the program ends when the Open command has returned.
  void closeEvent(QCloseEvent* event) override;

 private:
  class SearchSession;
  class SaveAllSession;

  void me1p1Click();
  /// File > Open's steps after its dialog, on the name the dialog holds.
  void SearchChosenFile();
  void me1p2Click();
  void me1p3Click();
  void me1p4Click();
  void me3Click();
  void savebuttonClick();
  void meSaveAllClick();
  void playbuttonClick();
  void FormClose();

  /// Label2's text: the searched file's path, or "none".
  void ShowFileName(const QString& text);
  /// Shows count finds: Label4, the list "1".."count" with "1" selected,
  /// Play, Save and Save all enabled; or "0", an empty list, all disabled.
  void ShowFinds(int count);
  /// The selected list entry as a find number (1 for the first entry).
  int SelectedWaveNumber() const;
  /// "temp.wav", the copy that Play plays, in this copy's private directory
  /// (made on demand; IoError when it cannot be).
  std::string TempWavePath();

  Program& program_;
  bool playerOpen_ = false;
  bool searchRunning_ = false;
  bool closed_ = false;

  QLabel* Label2;
  QLabel* Label4;
  QComboBox* ComboBox1;
  QPushButton* playbutton;
  QPushButton* savebutton;
  QAction* me1p1;
  QAction* me2p1;
  QAction* meSaveAll;
  /// The folder Save all chose last, offered again.
  QString saveAllFolder_;
  FileDialog* OpenDialog1;
  FileDialog* SaveDialog1;
  MediaPlayer MediaPlayer1;
  /// Made at the first File > Finds..., a child that goes with this window.
  FindsWindow* findsWindow_ = nullptr;
  PrivateTempDir tempDir_;
};

}  // namespace tolvane
