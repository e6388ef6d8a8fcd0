/*
 * Shows the finds in a table with a picture of the current one. Refresh loads the model and starts
 * a timer, whose ticks describe rows until none are left. The selection travels both ways:
 * RowChanged hands the table's row to the list, FollowList hands the list's index to the table,
 * and each does nothing to the other side when the two already agree, so a change does not circle.
 */
#include "finds_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "waveform_view.h"

namespace tolvane {
namespace {

// One step of describing finds: short enough that input waits at most
// about a frame for it.
constexpr std::chrono::milliseconds kStep{8};

}  // namespace

FindsWindow::FindsWindow(QWidget& owner, FindList& list, const WaveTable& waves)
    : QWidget(&owner, Qt::Window),
      list_(list),
      waves_(waves),
      table_(new QTableView(this)),
      waveform_(new WaveformView(this)) {
  setObjectName(QStringLiteral("Finds"));
  setWindowTitle(QStringLiteral("Finds"));
  // Closing the main window ends the program also while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);

  table_->setObjectName(QStringLiteral("FindsTable"));
  table_->setModel(&model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Column widths from the first rows only: measuring a thousand would hold
  // up the window for longer than a frame.
  table_->horizontalHeader()->setResizeContentsPrecision(64);
  table_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 3);
  layout->addWidget(waveform_, 1);
  resize(640, 480);

  // setModel() above created this selection model; the connection would be lost if the table were
  // given another model.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &FindsWindow::RowChanged);
  connect(table_, &QTableView::doubleClicked, this, &FindsWindow::PlayRow);
  connect(&steps_, &QTimer::timeout, this, &FindsWindow::DescribeStep);
  Refresh();
}

void FindsWindow::Refresh() {
  const int count = list_.Count();
  std::vector<std::int64_t> offsets;
  // Find numbers start at 1 and rows at 0: find 1 becomes row 0.
  for (int number = 1; number <= count; ++number) {
    offsets.push_back(waves_.WavePositions(number));
  }
  model_.Reset(list_.SearchedFile(), std::move(offsets));
  // A model reset drops the current row without a currentRowChanged signal, so the old picture is
  // cleared here.
  waveform_->ShowFind({}, nullptr);
  table_->resizeColumnsToContents();
  FollowList(list_.Current());
  // With an interval of 0 the timer fires each time the event loop comes round, which lets input
  // in between two steps.
  if (count > 0) steps_.start(0);
}

void FindsWindow::DescribeStep() {
  if (!model_.DescribeSome(kStep)) {
    steps_.stop();
    // The columns were measured with placeholders in them; now the texts are there.
    table_->resizeColumnsToContents();
  }
}

void FindsWindow::FollowList(int index) {
  // Both sides use -1 for no selection, so this also covers an empty list.
  if (index == table_->currentIndex().row()) return;
  if (index < 0) {
    table_->clearSelection();
    // Clearing the selection leaves the current index in place; resetting that too calls
    // RowChanged() with row -1, which empties the picture.
    table_->setCurrentIndex({});
  } else {
    table_->selectRow(index);  // which calls RowChanged()
  }
}

void FindsWindow::RowChanged() {
  const int row = table_->currentIndex().row();
  if (row >= 0 && row != list_.Current()) list_.Select(row);
  // Details() describes the row now if the timer has not got to it yet.
  waveform_->ShowFind(model_.FileName(), model_.Details(row));
}

void FindsWindow::PlayRow() {
  const int row = table_->currentIndex().row();
  if (row < 0) return;
  // Play() works on the list's selected entry, so the row is selected first.
  list_.Select(row);
  list_.Play();
}

bool FindsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PlayRow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane
