/*
 * Holds the table of finds and fills in their details bit by bit. Reset takes new offsets and
 * empties the details; DescribeSome then works through the rows within a time budget per call,
 * while Details describes a single row at once when asked. Both go through Describe, which keeps
 * the file open from row to row and records one failure for the whole model. The nesting is set
 * once all rows are described. data() shows what is stored so far and reads no file.
 */
#include "finds_model.h"

#include <QStringList>

#include "media/find_sound.h"
#include "scan/find_nesting.h"
#include "scan/find_text.h"

namespace tolvane {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Numbers(const std::vector<int>& numbers) {
  QStringList list;
  for (const int number : numbers) list.append(QString::number(number));
  return list.join(QStringLiteral(", "));
}

}  // namespace

// details_ gets as many entries as offsets_, because the other methods index both by row. Closing
// file_ makes the next Describe() open the new name.
void FindsModel::Reset(std::string fileName, std::vector<std::int64_t> offsets) {
  beginResetModel();
  fileName_ = std::move(fileName);
  offsets_ = std::move(offsets);
  details_.assign(offsets_.size(), std::nullopt);
  file_.reset();
  next_ = 0;
  nested_ = false;
  failure_.clear();
  endResetModel();
}

void FindsModel::Describe(int row) {
  const auto at = static_cast<std::size_t>(row);
  // A failure holds for all rows until the next Reset(), so the file is not tried again for each
  // of them.
  if (details_[at] || !failure_.isEmpty()) return;
  try {
    if (!file_) file_.emplace(fileName_);
    FindDetails find = file_->Describe(offsets_[at]);
    CheckPlayable(file_->File(), find);
    details_[at] = std::move(find);
  } catch (const std::exception& error) {
    // The file went away or cannot be read any more: every row says so.
    failure_ = QStringLiteral("cannot be read: ") + QString::fromUtf8(error.what());
    file_.reset();
    // Rows not yet described now read "unreadable", so the whole table is announced; rows already
    // described keep their details.
    if (!offsets_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    return;
  }
  RowChanged(row);
}

// The clock is read between rows only, so a call describes at least one open row and may run past
// its budget: with 8 ms and rows of 3 ms each, three rows are done after 9 ms. Returns true while
// rows are left to describe, false when all are done or the file failed.
bool FindsModel::DescribeSome(std::chrono::microseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  do {
    while (next_ < details_.size() && details_[next_]) ++next_;
    if (next_ == details_.size() || !failure_.isEmpty()) break;
    Describe(static_cast<int>(next_));
  } while (std::chrono::steady_clock::now() < until);
  if (next_ < details_.size() && failure_.isEmpty()) return true;
  // The nesting relates finds to each other and so waits for the last row. next_ has passed only
  // described rows by now, which is why each optional can be dereferenced.
  if (!nested_ && failure_.isEmpty() && !details_.empty()) {
    std::vector<FindDetails> finds;
    for (const auto& find : details_) finds.push_back(*find);
    SetNesting(finds);
    for (std::size_t i = 0; i < finds.size(); ++i) details_[i] = std::move(finds[i]);
    // Only the tool tip shows the nesting, so the cells need no repaint.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ToolTipRole});
  }
  nested_ = true;
  file_.reset();
  return false;
}

// Gives null for a row out of range, such as -1 for no selection, and for one that cannot be read.
// The pointer leads into details_ and must not be kept across a Reset().
const FindDetails* FindsModel::Details(int row) {
  if (row < 0 || row >= rowCount()) return nullptr;
  Describe(row);
  const auto& find = details_[static_cast<std::size_t>(row)];
  return find ? &*find : nullptr;
}

void FindsModel::RowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int FindsModel::rowCount(const QModelIndex& parent) const {
  // A table has no rows below a cell, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(offsets_.size());
}

int FindsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString FindsModel::CellText(int row, int column) const {
  const auto at = static_cast<std::size_t>(row);
  if (column == Number) return QString::number(row + 1);
  if (column == Offset) return QString::number(offsets_[at]);
  // Number and offset are known from the start; the columns below need the details and show an
  // ellipsis until then.
  const auto& find = details_[at];
  if (!find) {
    const bool failed = !failure_.isEmpty();
    return column == VerdictColumn && failed ? QStringLiteral("unreadable")
                                             : QStringLiteral("\u2026");
  }
  switch (column) {
    case Size:
      return Text(SizeText(*find));
    case Format:
      return find->format ? Text(FormatText(*find))
                          : QStringLiteral("form ") + Text(FormText(*find));
    case Duration:
      return Text(DurationText(*find));
    default:
      return QString::fromLatin1(VerdictName(find->verdict));
  }
}

QString FindsModel::ToolTip(int row) const {
  const auto& find = details_[static_cast<std::size_t>(row)];
  // Without details this is the failure's text, or empty while the row still waits its turn.
  if (!find) return failure_;
  QStringList lines;
  if (find->title) lines.append(QStringLiteral("Title: ") + QString::fromUtf8(*find->title));
  for (const std::string& note : find->notes) lines.append(QString::fromUtf8(note));
  if (find->inside) lines.append(QStringLiteral("Inside find %1").arg(*find->inside));
  if (!find->contains.empty())
    lines.append(QStringLiteral("Contains finds ") + Numbers(find->contains));
  return lines.join(QLatin1Char('\n'));
}

QVariant FindsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::ToolTipRole:
      return ToolTip(index.row());
    case Qt::TextAlignmentRole:
      // Relies on the column order: Size and the columns before it are aligned right.
      return index.column() <= Size ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
      return {};
  }
}

QVariant FindsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Indexed by section, so the titles must stand in the order of the columns.
  static const char* const kTitles[ColumnCount] = {"Number", "Offset",   "Size",
                                                   "Format", "Duration", "Verdict"};
  return QString::fromLatin1(kTitles[section]);
}

}  // namespace tolvane
