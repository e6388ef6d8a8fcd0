/*
 * Shows a search's finds as a filtered, sortable table or as a tree, with a picture of the
 * selected one, and hands the user's commands to a FindList. Refresh() copies the list into
 * model_, and a timer then has the details filled in bit by bit. A find's list index is its row in
 * model_ but not its row in the table, which shows filter_; CurrentIndex() and FollowList()
 * convert between the two. Selection travels both ways between list, table and tree, and
 * comparisons with the current index end the round trip.
 */
#include "finds_window.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "finds_filter.h"
#include "finds_tree.h"
#include "waveform_view.h"

namespace tolvane {
namespace {

// One step of describing finds: short enough that input waits at most
// about a frame for it.
constexpr std::chrono::milliseconds kStep{8};

// Every verdict a find can have, for the verdict filter.
constexpr Verdict kVerdicts[] = {Verdict::Ok,         Verdict::BadLength, Verdict::NotWave,
                                 Verdict::Truncated,  Verdict::NoFmt,     Verdict::NoData,
                                 Verdict::Undecodable};

// The action belongs to owner and is deleted with it; the object name lets it be found by name
// among owner's children.
QAction* AddAction(QWidget* owner, const char* name, const QString& caption) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

// Being a child with the Qt::Window flag, this is a window of its own that is still deleted with
// owner. The order of the set-up matters in places: models are set before their views' selection
// models are connected, and Refresh() comes last, when all it touches is ready.
FindsWindow::FindsWindow(QWidget& owner, FindList& list)
    : QWidget(&owner, Qt::Window),
      list_(list),
      filter_(new FindsFilter(this)),
      table_(new QTableView(this)),
      groups_(new FindsTree(this)),
      tree_(new QTreeView(this)),
      views_(new QStackedWidget(this)),
      waveform_(new WaveformView(this)),
      filterText_(new QLineEdit(this)),
      verdicts_(new QComboBox(this)),
      formats_(new QComboBox(this)),
      shown_(new QLabel(this)),
      time_(new QLabel(this)),
      volume_(new QSlider(Qt::Horizontal, this)),
      status_(new QLabel(this)),
      wider_(new QPushButton(QStringLiteral("Search without limits"), this)),
      play_(AddAction(this, "FindsPlay", QStringLiteral("Play"))),
      stop_(AddAction(this, "FindsStop", QStringLiteral("Stop"))),
      save_(AddAction(this, "FindsSave", QStringLiteral("Save..."))),
      saveRepaired_(AddAction(this, "FindsSaveRepaired", QStringLiteral("Save &repaired..."))),
      saveSelected_(AddAction(this, "FindsSaveSelected", QStringLiteral("Save selected..."))),
      saveShown_(AddAction(this, "FindsSaveShown", QStringLiteral("Save shown..."))),
      saveAll_(AddAction(this, "FindsSaveAll", QStringLiteral("Save all..."))),
      keepFolders_(AddAction(this, "FindsKeepFolders", QStringLiteral("Keep archive folders"))),
      copyAddress_(AddAction(this, "FindsCopyAddress", QStringLiteral("Copy address"))),
      preview_(AddAction(this, "FindsPreview", QStringLiteral("Preview on select"))),
      grouped_(AddAction(this, "FindsGrouped", QStringLiteral("Group by container"))),
      rowMenu_(new QMenu(this)) {
  setObjectName(QStringLiteral("Finds"));
  setWindowTitle(QStringLiteral("Finds"));
  // Closing the main window ends the program also while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("FindsTools"));
  play_->setToolTip(QStringLiteral("Play (Space, Enter)"));
  save_->setShortcut(QKeySequence::Save);
  grouped_->setCheckable(true);
  grouped_->setToolTip(QStringLiteral("Show the finds as a tree: file, archive member, stream"));
  preview_->setCheckable(true);
  preview_->setToolTip(QStringLiteral("Play each find as it is selected"));
  keepFolders_->setCheckable(true);
  keepFolders_->setToolTip(QStringLiteral(
      "Save shown, selected and all finds inside archive members below the members' folders"));
  tools->addActions({play_, stop_, save_, saveRepaired_, saveSelected_, saveShown_, saveAll_,
                     keepFolders_, preview_, grouped_});
  time_->setObjectName(QStringLiteral("FindsTime"));
  volume_->setObjectName(QStringLiteral("FindsVolume"));
  volume_->setRange(0, 100);
  volume_->setValue(100);
  volume_->setToolTip(QStringLiteral("Volume"));
  volume_->setMaximumWidth(120);

  rowMenu_->setObjectName(QStringLiteral("FindsMenu"));
  rowMenu_->addActions(
      {play_, stop_, save_, saveRepaired_, saveSelected_, saveShown_, saveAll_, keepFolders_});
  rowMenu_->addSeparator();
  rowMenu_->addAction(copyAddress_);

  filterText_->setObjectName(QStringLiteral("FindsFilterText"));
  filterText_->setPlaceholderText(QStringLiteral("Filter: text in any column"));
  filterText_->setClearButtonEnabled(true);
  verdicts_->setObjectName(QStringLiteral("FindsVerdict"));
  // Index 0 has to stay the entry that stands for any verdict, as SearchBegins() goes back to it
  // by number; the same holds for the formats below.
  verdicts_->addItem(QStringLiteral("Any verdict"), QString());
  for (const Verdict verdict : kVerdicts) {
    const QString name = QString::fromLatin1(VerdictName(verdict));
    verdicts_->addItem(name, name);
  }
  formats_->setObjectName(QStringLiteral("FindsFormat"));
  formats_->addItem(QStringLiteral("Any format"), QString());
  // The cast relies on the SoundFormat values running from 0 to kSoundFormats - 1 without gaps.
  for (std::size_t i = 0; i < kSoundFormats; ++i) {
    const QString name = QString::fromLatin1(FormatName(static_cast<SoundFormat>(i)));
    formats_->addItem(name, name);
  }
  shown_->setObjectName(QStringLiteral("FindsShown"));
  status_->setObjectName(QStringLiteral("FindsStatus"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  wider_->setObjectName(QStringLiteral("FindsSearchWithoutLimits"));
  wider_->setToolTip(QStringLiteral(
      "Search the file again with 64-bit offsets: every find, in files of any size"));
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(time_, 0, Qt::AlignTop);
  statusRow->addWidget(volume_, 0, Qt::AlignTop);
  statusRow->addWidget(wider_, 0, Qt::AlignTop);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterText_, 1);
  filterRow->addWidget(verdicts_);
  filterRow->addWidget(formats_);
  filterRow->addWidget(shown_);

  // The table sees the finds through filter_, so sorting and filtering leave the rows of model_,
  // and with them the list indexes, as they are.
  filter_->setSourceModel(&model_);
  table_->setObjectName(QStringLiteral("FindsTable"));
  table_->setModel(filter_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(FindsModel::Number, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->verticalHeader()->hide();
  // Rows as high as the font needs, not the header's roomy default.
  table_->verticalHeader()->setDefaultSectionSize(table_->verticalHeader()->minimumSectionSize());
  table_->horizontalHeader()->setStretchLastSection(true);
  // Column widths from the first rows only: measuring a thousand would hold
  // up the window for longer than a frame. SizeColumns() sees to the rest.
  table_->horizontalHeader()->setResizeContentsPrecision(64);
  // The table would handle Enter and Space itself, so eventFilter() has to see them first.
  table_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tools);
  layout->addLayout(filterRow);
  tree_->setObjectName(QStringLiteral("FindsTree"));
  tree_->setModel(groups_);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setHeaderHidden(true);
  // A stacked widget starts with the first page added, so the table comes first, in step with
  // grouped_ starting unchecked.
  views_->addWidget(table_);
  views_->addWidget(tree_);
  layout->addWidget(views_, 3);
  layout->addWidget(waveform_, 1);
  layout->addLayout(statusRow);
  // Room for a long list; PlaceBeside() shrinks it to fit smaller screens.
  resize(960, 640);

  // setModel() gives a view a new selection model, so this connection, like the other ones to
  // selection models below, must come after it and would be lost if a model were set again.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &FindsWindow::RowChanged);
  connect(table_, &QTableView::doubleClicked, this, &FindsWindow::PlayRow);
  connect(table_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { rowMenu_->popup(table_->viewport()->mapToGlobal(at)); });
  connect(play_, &QAction::triggered, this, &FindsWindow::PlayRow);
  waveform_->OnClick([this](double fraction) { PlayPictureFrom(fraction); });
  connect(stop_, &QAction::triggered, this, [this] { list_.Stop(); });
  connect(save_, &QAction::triggered, this, &FindsWindow::SaveRow);
  connect(saveRepaired_, &QAction::triggered, this, &FindsWindow::SaveRowRepaired);
  connect(wider_, &QPushButton::clicked, this, [this] { list_.SearchWithoutLimits(); });
  connect(saveSelected_, &QAction::triggered, this, &FindsWindow::SaveSelectedRows);
  connect(saveShown_, &QAction::triggered, this, &FindsWindow::SaveShownRows);
  connect(saveAll_, &QAction::triggered, this,
          [this] { list_.SaveAll(keepFolders_->isChecked()); });
  // The selection can change while the current row stays, as with Select All, so currentRowChanged
  // alone would leave "Save selected" out of date.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FindsWindow::UpdateCommands);
  connect(copyAddress_, &QAction::triggered, this, &FindsWindow::CopyAddress);
  connect(filterText_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_->SetText(text);
    ShowCount();
  });
  connect(verdicts_, &QComboBox::currentIndexChanged, this, [this] {
    filter_->SetVerdict(verdicts_->currentData().toString());
    ShowCount();
  });
  connect(formats_, &QComboBox::currentIndexChanged, this, [this] {
    filter_->SetFormat(formats_->currentData().toString());
    ShowCount();
  });
  connect(filter_, &QAbstractItemModel::rowsInserted, this, &FindsWindow::ShowCount);
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, &FindsWindow::ShowCount);
  connect(&steps_, &QTimer::timeout, this, &FindsWindow::DescribeStep);
  // The action already has its new state when toggled is sent, so Regroup() builds the tree on
  // switching to it and returns at once on switching back.
  connect(grouped_, &QAction::toggled, this, [this](bool grouped) {
    views_->setCurrentWidget(grouped ? static_cast<QWidget*>(tree_) : table_);
    Regroup();
  });
  // The tree is built from the rows filter_ lets through, so it has to follow each change of them.
  connect(filter_, &QAbstractItemModel::modelReset, this, &FindsWindow::Regroup);
  connect(filter_, &QAbstractItemModel::layoutChanged, this, &FindsWindow::Regroup);
  connect(filter_, &QAbstractItemModel::rowsInserted, this, &FindsWindow::Regroup);
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, &FindsWindow::Regroup);
  // A find picked in the tree is the table's current row, hidden or not.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Groups carry no index, so picking one leaves the table's row alone. Picking a find
            // makes RowChanged() set the same tree item again, which changes nothing and ends the
            // circle.
            const QVariant index = current.data(FindsTree::IndexRole);
            if (index.isValid()) FollowList(index.toInt());
          });
  // Turns the slider's 0 to 100 into 0.0 to 1.0, so 25 gives 0.25. The starting value was set
  // before this connection and is therefore not sent to the list.
  connect(volume_, &QSlider::valueChanged, this,
          [this](int percent) { list_.SetVolume(percent / 100.0); });
  // The window's keys: they work wherever the focus is in it.
  const auto key = [this](const QKeySequence& sequence, auto action) {
    connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
  };
  key(QKeySequence::Open, [this] { list_.Open(); });
  key(QKeySequence::Find, [this] {
    filterText_->setFocus(Qt::ShortcutFocusReason);
    filterText_->selectAll();
  });
  key(QKeySequence::SelectAll, [this] {
    table_->setFocus(Qt::ShortcutFocusReason);
    table_->selectAll();
  });
  Refresh();
}

// Fills the window anew from the list. Reset() forgets which finds play or were saved, so both
// marks are set after it. The places are copied in list order, which is what makes a row of model_
// equal to a list index.
void FindsWindow::Refresh() {
  const int count = list_.Count();
  std::vector<FindPlace> places;
  places.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) places.push_back(list_.Place(index));
  model_.Reset(list_.SearchedFile(), std::move(places));
  for (const auto& [index, path] : list_.SavedFinds()) model_.SetSaved(index, path);
  model_.SetPlaying(list_.Playing());
  status_->setText(list_.SearchStatus());
  wider_->setVisible(list_.WiderSearchHelps());
  // FollowList() returns early when neither the list nor the table has a current find, so the old
  // picture has to be cleared here.
  waveform_->ShowFind({}, nullptr);
  // Sizes the columns for what is known so far; DescribeStep() does it again once the details are
  // in.
  SizeColumns();
  FollowList(list_.Current());
  ShowCount();
  UpdateCommands();
  // An interval of 0 lets a step run whenever the waiting events have been handled, so input gets
  // its turn between two steps.
  if (count > 0) steps_.start(0);
}

// Empties the window for a search that is starting. The timer stops first, since there is nothing
// left to describe until Refresh() brings in new finds and starts it again. The filters go back to
// their first entries, so the new finds are not hidden by the old choice.
void FindsWindow::SearchBegins(const QString& file) {
  steps_.stop();
  filterText_->clear();
  verdicts_->setCurrentIndex(0);
  formats_->setCurrentIndex(0);
  model_.Reset({}, {});
  status_->setText(QStringLiteral("Searching %1\u2026").arg(file));
  wider_->hide();
  waveform_->ShowFind({}, nullptr);
  ShowCount();
  UpdateCommands();
}

// Runs on each timeout until DescribeSome() reports that no finds remain. Only then are the
// columns measured again, because going through all the rows after every step would cost far more
// than the step.
void FindsWindow::DescribeStep() {
  if (!model_.DescribeSome(kStep)) {
    steps_.stop();
    SizeColumns();
    ShowCount();
  }
}

void FindsWindow::SizeColumns() {
  // The header and the first rows, with the style's margins and icons.
  table_->resizeColumnsToContents();
  // The widest text may lie beyond the rows measured: of every column's
  // texts the longest are measured too (all of them would take longer than
  // a frame for a long list), so that none is cut.
  const QFontMetrics metrics = table_->fontMetrics();
  const int margin = 2 * metrics.averageCharWidth();
  // The number's column holds the playing mark too.
  const int mark = table_->style()->pixelMetric(QStyle::PM_SmallIconSize) + margin;
  for (int column = 0; column < FindsModel::ColumnCount; ++column) {
    std::vector<QString> texts;
    qsizetype longest = 0;
    // Goes through model_ rather than filter_, so that rows hidden now still fit when the filter
    // lets them through.
    for (int row = 0; row < model_.rowCount(); ++row) {
      QString text = model_.index(row, column).data().toString();
      // Skips texts with less than four fifths of the characters of the longest so far. With a
      // longest of 20, a text of 15 is dropped (75 < 80) and one of 16 is kept (80). The slack is
      // there because in a proportional font the text with the most characters need not be the
      // widest.
      if (text.size() * 5 < longest * 4) continue;
      longest = std::max(longest, text.size());
      texts.push_back(std::move(text));
    }
    int widest = 0;
    for (const QString& text : texts) {
      // Tests again, now against the final longest: a text of 5 characters in the first row was
      // kept when nothing longer was known, but need not be measured once one of 20 has turned up.
      if (text.size() * 5 >= longest * 4)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const int needed = widest + (column == FindsModel::Number ? mark : margin);
    // Only widens, because resizeColumnsToContents() may have found a wider header.
    if (table_->columnWidth(column) < needed) table_->setColumnWidth(column, needed);
  }
}

// The list indexes of the rows the filter lets through, in list order however the table is sorted:
// rows showing finds 4, 0 and 2 give 0, 2, 4. The tree and "Save shown" both work from this.
std::vector<int> FindsWindow::ShownIndexes() const {
  std::vector<int> shown;
  for (int row = 0; row < filter_->rowCount(); ++row)
    shown.push_back(filter_->mapToSource(filter_->index(row, 0)).row());
  std::sort(shown.begin(), shown.end());
  return shown;
}

// Rebuilds the whole tree, and only while it is in use. Group() throws the old items away, and
// with them what was expanded and current, so both are restored afterwards. A current find that
// the filter hides has no item, and the tree is then left without a current one.
void FindsWindow::Regroup() {
  if (!grouped_->isChecked()) return;
  groups_->Group(model_.FileName(), model_.Places(), ShownIndexes());
  tree_->expandAll();
  const QModelIndex current = groups_->IndexOf(CurrentIndex());
  if (current.isValid()) tree_->setCurrentIndex(current);
}

void FindsWindow::ShowCount() {
  shown_->setText(QStringLiteral("%1 of %2 shown").arg(filter_->rowCount()).arg(model_.rowCount()));
}

// The list index of the table's current row, not its position in the table; -1 when there is none.
int FindsWindow::CurrentIndex() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? filter_->mapToSource(current).row() : -1;
}

// Makes the find at index the table's current row, or clears the row for -1 or a hidden find. The
// first check keeps calls that come back from RowChanged() or the tree from going round again.
void FindsWindow::FollowList(int index) {
  if (index == CurrentIndex()) return;
  const QModelIndex shown =
      index < 0 ? QModelIndex() : filter_->mapFromSource(model_.index(index, 0));
  if (!shown.isValid()) {
    // Clearing a current row runs RowChanged() with -1, which replaces the picture, so a hidden
    // find's picture can be shown only after that.
    table_->clearSelection();
    table_->setCurrentIndex({});
    // A find hidden by the filter is still the one the main window selects.
    if (index >= 0) ShowPicture(index);
  } else {
    table_->selectRow(shown.row());  // which calls RowChanged()
  }
}

// Carries a new current row to the list, picture, tree and buttons. The list comes first, because
// FollowPlayback() compares the playing find with the list's current one. Select() is skipped when
// the list is already there, as when the change came from it.
void FindsWindow::RowChanged() {
  const int index = CurrentIndex();
  if (index >= 0 && index != list_.Current()) list_.Select(index);
  ShowPicture(index);
  FollowPlayback();
  UpdateCommands();
  if (grouped_->isChecked()) tree_->setCurrentIndex(groups_->IndexOf(index));
  // With preview on, a find that already plays is left running instead of being started again.
  if (preview_->isChecked() && index >= 0 && index != list_.Playing()) PlayRow();
}

void FindsWindow::ShowPicture(int index) {
  // The list may run ahead of the table while a search's finds are shown.
  if (index >= 0 && index < model_.rowCount() && !model_.PlaceOf(index).layers.empty()) {
    // Its bytes are there only decoded: Play and Save reach them.
    waveform_->ShowNothing(QStringLiteral("No picture: the find lies inside compressed data."));
    return;
  }
  // Details() describes the find now if the timer has not reached it yet, so a selected row's
  // picture does not wait for the rows before it.
  waveform_->ShowFind(model_.FileName(), model_.Details(index));
}

// Brings the playing mark, cursor, time and Stop button in line with the list's playback. The
// cursor belongs to the picture and so needs the playing find to be the selected one, while the
// time is shown whichever find is selected.
void FindsWindow::FollowPlayback() {
  const int playing = list_.Playing();
  model_.SetPlaying(playing);
  const FindDetails* shown =
      playing >= 0 && playing == list_.Current() ? model_.Details(playing) : nullptr;
  if (shown != nullptr && shown->seconds && *shown->seconds > 0) {
    // With 2.5 of 10 seconds played the cursor stands at 0.25. The cap keeps it inside the picture
    // if the time played exceeds the length in the details, and the test above keeps a length of 0
    // out of the division.
    waveform_->SetCursor(std::min(1.0, list_.PlayedSeconds() / *shown->seconds));
  } else {
    waveform_->SetCursor(std::nullopt);
  }
  const FindDetails* sound = playing >= 0 ? model_.Details(playing) : nullptr;
  // Nothing when no find plays, "0:02.500 / 0:10.000" when the length is known, and just the time
  // played when it is not.
  time_->setText(playing < 0 ? QString()
                 : sound != nullptr && sound->seconds
                     ? MinutesText(list_.PlayedSeconds()) + QStringLiteral(" / ") +
                           MinutesText(*sound->seconds)
                     : MinutesText(list_.PlayedSeconds()));
  stop_->setEnabled(playing >= 0);
}

void FindsWindow::ShowSaved(int index, const std::string& path) { model_.SetSaved(index, path); }

// Enables each command by what it needs: a current row, a selection, shown rows or a playing
// sound. It reads the state afresh, so it can be called after any change.
void FindsWindow::UpdateCommands() {
  const bool available = list_.CommandsAvailable();
  const bool row = CurrentIndex() >= 0;
  play_->setEnabled(available && row);
  save_->setEnabled(available && row);
  // The order of the tests matters: PlaceOf() does not check its row, and row being false keeps it
  // from being called with -1.
  saveRepaired_->setEnabled(available && row && Repairable(model_.PlaceOf(CurrentIndex())));
  wider_->setEnabled(list_.CanSearch());
  saveSelected_->setEnabled(available && table_->selectionModel()->hasSelection());
  saveShown_->setEnabled(available && filter_->rowCount() > 0);
  saveAll_->setEnabled(available);
  copyAddress_->setEnabled(row);
  stop_->setEnabled(list_.Playing() >= 0);
}

// Checks for itself whether it may play, because double clicks, keys and the preview reach it
// without going through the Play action, which may be disabled. Play() takes no index, so the row
// is selected in the list first.
void FindsWindow::PlayRow() {
  const int index = CurrentIndex();
  if (index < 0 || !list_.CommandsAvailable()) return;
  list_.Select(index);
  list_.Play();
}

void FindsWindow::PlayPictureFrom(double fraction) {
  // The picture is the main window's selected find, shown also when the
  // filter hides its row.
  const FindDetails* find = model_.Details(list_.Current());
  if (find == nullptr || !find->seconds || !list_.CommandsAvailable()) return;
  // A click a quarter of the way into a find of 8 seconds plays from second 2.
  list_.PlayFrom(fraction * *find->seconds);
}

// Like PlayRow(), it selects first, since Save() is not told which find is meant.
void FindsWindow::SaveRow() {
  const int index = CurrentIndex();
  if (index < 0 || !list_.CommandsAvailable()) return;
  list_.Select(index);
  list_.Save();
}

void FindsWindow::SaveRowRepaired() {
  const int index = CurrentIndex();
  if (index < 0 || !list_.CommandsAvailable()) return;
  list_.Select(index);
  list_.SaveRepaired();
}

// Saves the selected rows in list order, whatever order they were selected or sorted in; an empty
// selection does nothing.
void FindsWindow::SaveSelectedRows() {
  std::vector<int> indexes;
  for (const QModelIndex& row : table_->selectionModel()->selectedRows())
    indexes.push_back(filter_->mapToSource(row).row());
  std::sort(indexes.begin(), indexes.end());
  if (!indexes.empty()) list_.SaveSelected(indexes, keepFolders_->isChecked());
}

// Goes by what the filter lets through, also while the tree is on view.
void FindsWindow::SaveShownRows() {
  const std::vector<int> indexes = ShownIndexes();
  if (!indexes.empty()) list_.SaveSelected(indexes, keepFolders_->isChecked());
}

// Needs only a row, not CommandsAvailable(), since the text comes from the model.
void FindsWindow::CopyAddress() {
  const int index = CurrentIndex();
  if (index >= 0) QGuiApplication::clipboard()->setText(model_.PlaceText(index));
}

// Stops the sound, whose controls go away with the window. The timer is left alone, so describing
// can go on.
void FindsWindow::closeEvent(QCloseEvent* event) {
  list_.Stop();
  QWidget::closeEvent(event);
}

void FindsWindow::keyPressEvent(QKeyEvent* event) {
  // What the focused control leaves unused of Esc closes the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // close() leads to closeEvent(), so Esc stops the sound as well.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Takes Enter and Space from the table. Returning true keeps the table from acting on the key too;
// everything else goes on as usual.
bool FindsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      PlayRow();
      return true;
    }
    // Only plain Space counts, so Space with Ctrl or Shift still reaches the table. It stops
    // whichever find is playing, even one in another row, and starts the current row only when all
    // is quiet.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      if (list_.Playing() >= 0) {
        list_.Stop();
      } else {
        PlayRow();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane
