// The Finds window: what each find of the last search is (number, offset,
// size, format, duration, verdict; the notes as a tool tip) and a picture
// of the selected one. Its selection and the main window's list of numbers
// follow each other; Enter or a double-click plays the row as the Play
// button does.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>

#include "finds_model.h"
#include "scan/wave_table.h"

class QTableView;

namespace tolvane {

class WaveformView;

/// What the Finds window follows and drives of the main window: its list of
/// find numbers and its Play button.
class FindList {
 public:
  /// The number of entries listed, and the index of the selected one (-1
  /// for none).
  virtual int Count() const = 0;
  virtual int Current() const = 0;
  /// Selects the entry at index, as the user does in the list.
  virtual void Select(int index) = 0;
  /// Plays the selected find as the Play button does, when it is available.
  virtual void Play() = 0;
  /// The file the listed finds are in.
  virtual std::string SearchedFile() const = 0;

 protected:
  ~FindList() = default;
};

class FindsWindow final : public QWidget {
 public:
  /// A window of owner's own that lists what list lists now, at the offsets
  /// of waves, the table the searches fill.
  FindsWindow(QWidget& owner, FindList& list, const WaveTable& waves);

  /// Lists again what the main window lists: to be called when a search has
  /// ended and when File > Close has emptied the list. The details come in
  /// steps of a few milliseconds each, between which input goes on.
  void Refresh();
  /// To be called when the list's selected index has changed; the table
  /// follows.
  void FollowList(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The table's current row changed: the list follows, the picture too.
  void RowChanged();
  void PlayRow();
  void DescribeStep();

  FindList& list_;
  const WaveTable& waves_;
  FindsModel model_;
  QTableView* table_;
  WaveformView* waveform_;
  QTimer steps_;
};

}  // namespace tolvane
