// The Finds window: the workspace for the finds of the last search. What
// each find is (number, name, where it lies, size, format, duration, title,
// verdict, whether it was saved; the notes as a tool tip), sorted and
// filtered as the user likes, a picture of the selected one with the
// playing position, and the commands on them: Play, Stop, Save, Save
// repaired, Save selected (rows picked with Shift and Ctrl), Save shown (the
// rows the filters let through), Save all, with or without the archive's
// folders, in a tool bar and a context menu. Its status line says what the
// last search did, and where a search without the table's limits would
// list more, offers one. Its current row and the main window's list of
// numbers follow each other; Enter or a double-click plays the row, Space
// plays or stops, Esc closes the window, and closing it stops the sound.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "finds_model.h"

class QAction;
class QComboBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QTreeView;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace tolvane {

class FindsFilter;
class FindsTree;
class WaveformView;

/// What the Finds window follows and drives of the main window: its list of
/// find numbers, its commands and its player. An index is a list index:
/// find number index + 1.
class FindList {
 public:
  /// The number of entries listed, and the index of the selected one (-1
  /// for none).
  virtual int Count() const = 0;
  virtual int Current() const = 0;
  /// Selects the entry at index, as the user does in the list.
  virtual void Select(int index) = 0;
  /// Where the find at index lies, and how far it reaches when known.
  virtual FindPlace Place(int index) const = 0;
  /// Whether Play, Save and Save all are available now (finds listed, no
  /// long command under way).
  virtual bool CommandsAvailable() const = 0;
  /// Plays the selected find as the Play button does, when it is available;
  /// unlike the button it says so when no sound output can be had.
  virtual void Play() = 0;
  /// The same, the sound starting from seconds into it.
  virtual void PlayFrom(double seconds) = 0;
  /// Stops the sound at once; nothing happens when none plays.
  virtual void Stop() = 0;
  /// The loudness of what plays, now and from now on: 0 to 1 (as decoded).
  virtual void SetVolume(double volume) = 0;
  /// The index of the find that plays (-1: none), and where it is, in
  /// seconds from its start.
  virtual int Playing() const = 0;
  virtual double PlayedSeconds() const = 0;
  /// Saves the selected find as the Save button does, offering the find's
  /// own name, and every find as File > Save all... does, when available.
  /// With keepFolders a find inside an archive member goes below the
  /// member's folders in the folder chosen.
  virtual void Save() = 0;
  virtual void SaveAll(bool keepFolders) = 0;
  /// Saves the selected find repaired (a wave or AIFF find).
  virtual void SaveRepaired() = 0;
  /// Saves the finds at these indexes into a folder, as Save all does.
  virtual void SaveSelected(const std::vector<int>& indexes, bool keepFolders) = 0;
  /// The files the finds were saved to in this run, by index.
  virtual const std::map<int, std::string>& SavedFinds() const = 0;
  /// The file the listed finds are in.
  virtual std::string SearchedFile() const = 0;
  /// What the last search did, for the status line; "" without one.
  virtual QString SearchStatus() const = 0;
  /// Whether the last search left finds out that a search without the
  /// table's limits lists (it cut the list, or refused a large file).
  virtual bool WiderSearchHelps() const = 0;
  /// Whether a search may start now: no long command is under way.
  virtual bool CanSearch() const = 0;
  /// File > Open, its dialogs and boxes over this window, when a search may
  /// start.
  virtual void Open() = 0;
  /// Searches the file again without the table's limits, as File > Open
  /// searches, when a search may start.
  virtual void SearchWithoutLimits() = 0;

 protected:
  ~FindList() = default;
};

class FindsWindow final : public QWidget {
 public:
  /// A window of owner's own that lists what list lists now.
  FindsWindow(QWidget& owner, FindList& list);

  /// Lists again what the main window lists: to be called when a search has
  /// ended and when File > Close has emptied the list. The details come in
  /// steps of a few milliseconds each, between which input goes on.
  void Refresh();
  /// To be called when a search of file begins: the window starts afresh,
  /// without finds, filters, selection or picture, its status saying what
  /// runs, until Refresh() lists the new finds.
  void SearchBegins(const QString& file);
  /// To be called when the list's selected index has changed; the table
  /// follows.
  void FollowList(int index);
  /// To be called when a sound starts, moves on or stops: the playing row's
  /// mark and the picture's cursor follow.
  void FollowPlayback();
  /// To be called when the find at index has been saved to path.
  void ShowSaved(int index, const std::string& path);
  /// To be called when the commands' availability may have changed.
  void UpdateCommands();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  /// Esc and the close box alike stop the sound the window plays.
  void closeEvent(QCloseEvent* event) override;

 private:
  /// The table's current row changed: the list follows, the picture too.
  void RowChanged();
  /// Pictures the find at index (-1: none).
  void ShowPicture(int index);
  /// The list index of the table's current row; -1 for none.
  int CurrentIndex() const;
  void PlayRow();
  /// Plays the pictured find from fraction of its length.
  void PlayPictureFrom(double fraction);
  void SaveRow();
  void SaveRowRepaired();
  void SaveSelectedRows();
  /// Saves the rows the filters let through, in the order of their numbers.
  void SaveShownRows();
  void CopyAddress();
  void DescribeStep();
  void SizeColumns();
  /// The list indexes of the rows the filters let through, ascending.
  std::vector<int> ShownIndexes() const;
  /// Groups the rows shown again, when grouped.
  void Regroup();
  void ShowCount();

  FindList& list_;
  FindsModel model_;
  FindsFilter* filter_;
  QTableView* table_;
  /// The rows the filters let through grouped by container, shown instead
  /// of the table while grouped_ is marked.
  FindsTree* groups_;
  QTreeView* tree_;
  QStackedWidget* views_;
  WaveformView* waveform_;
  QLineEdit* filterText_;
  QComboBox* verdicts_;
  QComboBox* formats_;
  QLabel* shown_;
  /// "elapsed / total" of the sound that plays.
  QLabel* time_;
  QSlider* volume_;
  QLabel* status_;
  QPushButton* wider_;
  QAction* play_;
  QAction* stop_;
  QAction* save_;
  QAction* saveRepaired_;
  QAction* saveSelected_;
  QAction* saveShown_;
  QAction* saveAll_;
  /// Marked: the saves into a folder keep the archive's folders.
  QAction* keepFolders_;
  QAction* copyAddress_;
  /// Marked: the current row plays as the selection moves.
  QAction* preview_;
  QAction* grouped_;
  QMenu* rowMenu_;
  QTimer steps_;
};

}  // namespace tolvane
