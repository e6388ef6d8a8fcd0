// The Finds window: what each find of the last search is (number, offset,
// size, format, duration, verdict; the notes as a tool tip) and a picture
// of the selected one. Its selection and the main window's list of numbers
// follow each other; Enter or a double-click plays the row as the Play
// button does, through that very button.
#pragma once

#include <QTimer>
#include <QWidget>

#include "finds_model.h"
#include "scan/wave_table.h"

class QTableView;

namespace tolvane {

class TForm1;
class WaveformView;

class FindsWindow final : public QWidget {
 public:
  /// A window of form1's own that lists what form1's list lists now, at the
  /// offsets of waves, the table the searches fill.
  FindsWindow(TForm1& form1, const WaveTable& waves);

  /// Lists again what the main window lists: called when a search has ended
  /// and when File > Close has emptied the list. The details come in steps
  /// of a few milliseconds each, between which input goes on.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The main window's list selected index; the table follows.
  void FollowList(int index);
  /// The table's current row changed: the list follows, the picture too.
  void RowChanged();
  void PlayRow();
  void DescribeStep();

  TForm1& form1_;
  const WaveTable& waves_;
  FindsModel model_;
  QTableView* table_;
  WaveformView* waveform_;
  QTimer steps_;
};

}  // namespace tolvane
