/*
 * Serves the table of sounds found in a file and fills in its rows bit by bit. Reset() takes the
 * places; the details, which need the file, come later from Describe(), called in row order by
 * DescribeSome() or out of turn for one row by Details(). Both share one open file and the first
 * failure, which ends all describing until the next Reset(). data() only reads what is there and
 * shows an ellipsis for the rest, and dataChanged tells the views when a row has gained its
 * details. Once all rows have them, the nesting is worked out over the whole list.
 */
#include "finds_model.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/stream_address.h"
#include "finds/find_nesting.h"
#include "finds/find_text.h"
#include "finds/place_text.h"
#include "media/find_sound.h"

namespace tolvane {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Numbers(const std::vector<int>& numbers) {
  QStringList list;
  for (const int number : numbers) list.append(QString::number(number));
  return list.join(QStringLiteral(", "));
}

/// One column: its title, whether its values are numbers (aligned right),
/// and its text and sort key for a described find. The number, the name,
/// the place and the saved mark need no description; the model fills them
/// itself.
struct ColumnInfo {
  const char* title;
  bool numeric;
  QString (*text)(const FindDetails& find);
  QVariant (*key)(const FindDetails& find);
};

/// What a sound of another format than a wave is: its span from its
/// recognizer, the rest from the decoder. encoding gets the decoder's name
/// of its encoding.
FindDetails DescribeOtherSound(const std::shared_ptr<WindowReader>& file, std::int64_t offset,
                               const SoundSpan& span, QString& encoding) {
  FindDetails find;
  find.offset = offset;
  find.size = span.size;
  find.form = FormatName(span.format);
  // A span of 500 bytes at offset 800 in a file of 1000 reaches 300 past the end; one that ends
  // inside the file gives 0.
  find.pastEnd = std::max<std::int64_t>(0, offset + span.size - file->Size());
  const SoundFacts facts = DescribeSound(file, offset, span.size);
  find.playable = facts.playable;
  encoding = QString::fromStdString(facts.encoding);
  if (facts.playable) {
    find.frames = facts.frames;
    find.seconds = facts.seconds;
  } else {
    find.notes.push_back(facts.reason);
  }
  // A span past the end counts as truncated whether or not it can be played; the decoder's reason
  // is in the notes either way.
  find.verdict = find.pastEnd > 0  ? Verdict::Truncated
                 : !facts.playable ? Verdict::Undecodable
                                   : Verdict::Ok;
  return find;
}

/// What is known of a find inside compressed data without decoding the
/// way to it again: its span and where it is.
FindDetails DescribeInside(const FindPlace& place) {
  FindDetails find;
  find.offset = place.offset;
  if (place.sound) {
    find.size = place.sound->size;
    find.form = FormatName(place.sound->format);
  }
  find.notes.push_back("inside compressed data: " + AddressText(place.layers, place.offset));
  return find;
}

// An invalid key tells SortKey() to fall back on the cell's text.
QVariant NoKey(const FindDetails&) { return {}; }
QString NoText(const FindDetails&) { return {}; }

// Indexed by column number, so the entries must stand in the order of the model's columns. An
// unknown size or duration has the key -1, which sorts after the -2 that SortKey() gives numbers
// of finds not described yet.
const ColumnInfo kColumns[FindsModel::ColumnCount] = {
    {"Number", true, NoText, NoKey},
    {"Name", false, NoText, NoKey},
    {"Where", false, NoText, NoKey},
    {"Size", true, [](const FindDetails& find) { return Text(SizeText(find)); },
     [](const FindDetails& find) { return QVariant(qlonglong{find.size.value_or(-1)}); }},
    {"Format", false,
     [](const FindDetails& find) {
       return find.format ? Text(FormatText(find)) : QStringLiteral("form ") + Text(FormText(find));
     },
     NoKey},
    {"Duration", true,
     [](const FindDetails& find) {
       return find.seconds ? MinutesText(*find.seconds) : QStringLiteral("-");
     },
     [](const FindDetails& find) { return QVariant(find.seconds.value_or(-1.0)); }},
    {"Title", false,
     [](const FindDetails& find) {
       return find.title ? QString::fromUtf8(*find.title) : QString();
     },
     NoKey},
    {"Verdict", false,
     [](const FindDetails& find) { return QString::fromLatin1(VerdictName(find.verdict)); }, NoKey},
    {"Saved", false, NoText, NoKey},
};

}  // namespace

QString MinutesText(double seconds) {
  // Rounded to whole milliseconds before it is split, so that a carry reaches the minutes: 59.9996
  // becomes 60000 and reads 1:00.000. Hours are not split off; 3600 seconds read 60:00.000.
  const auto millis = static_cast<std::int64_t>(std::llround(seconds * 1000));
  return QStringLiteral("%1:%2.%3")
      .arg(millis / 60000)
      .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(millis % 1000, 3, 10, QLatin1Char('0'));
}

void FindsModel::Reset(std::string fileName, std::vector<FindPlace> places) {
  beginResetModel();
  fileName_ = std::move(fileName);
  places_ = std::move(places);
  // details_ and encodings_ run parallel to places_ and are indexed by the same row, so the three
  // must change together. The playing row and the saved paths are row numbers of the old list and
  // go with it.
  details_.assign(places_.size(), std::nullopt);
  encodings_.assign(places_.size(), QString());
  file_.reset();
  next_ = 0;
  nested_ = false;
  failure_.clear();
  playing_ = -1;
  saved_.clear();
  endResetModel();
}

void FindsModel::Describe(int row) {
  const auto at = static_cast<std::size_t>(row);
  if (details_[at] || !failure_.isEmpty()) return;
  try {
    // Opened for the first row that needs describing and kept for the following ones, until
    // DescribeSome() finds nothing left to do or reading fails.
    if (!file_) file_.emplace(fileName_);
    const FindPlace& place = places_[at];
    if (!place.layers.empty()) {
      details_[at] = DescribeInside(place);
    } else if (place.sound && place.sound->format != SoundFormat::Wave) {
      details_[at] = DescribeOtherSound(file_->File(), place.offset, *place.sound, encodings_[at]);
    } else {
      FindDetails find = file_->Describe(place.offset);
      CheckPlayable(file_->File(), find);
      details_[at] = std::move(find);
    }
  } catch (const std::exception& error) {
    // The file went away or cannot be read any more: every row says so.
    failure_ = QStringLiteral("cannot be read: ") + QString::fromUtf8(error.what());
    file_.reset();
    // Rows described earlier keep their details; the others now read "unreadable" as their verdict
    // and carry the failure as their tool tip.
    if (!places_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    return;
  }
  RowChanged(row);
}

bool FindsModel::DescribeSome(std::chrono::microseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  // The time is checked after the work, so each call describes at least one row, even with a
  // budget of zero, and the caller always gets ahead. Rows that Details() has already described
  // are skipped.
  do {
    while (next_ < details_.size() && details_[next_]) ++next_;
    if (next_ == details_.size() || !failure_.isEmpty()) break;
    Describe(static_cast<int>(next_));
  } while (std::chrono::steady_clock::now() < until);
  if (next_ < details_.size() && failure_.isEmpty()) return true;
  // Reached without a failure only when next_ has passed every row, so each optional dereferenced
  // below holds a value. nested_ keeps later calls from repeating the work.
  if (!nested_ && failure_.isEmpty() && !details_.empty()) {
    std::vector<FindDetails> finds;
    for (const auto& find : details_) finds.push_back(*find);
    SetNesting(finds);
    for (std::size_t i = 0; i < finds.size(); ++i) details_[i] = std::move(finds[i]);
    // Only tool tips are announced, as the nesting shows nowhere else in the table.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ToolTipRole});
  }
  nested_ = true;
  file_.reset();
  return false;
}

// Describes the row at once if need be, and so may read the file. Null means a row out of range or
// one that could not be read. The pointer leads into details_ and must not be kept past the next
// Reset().
const FindDetails* FindsModel::Details(int row) {
  if (row < 0 || row >= rowCount()) return nullptr;
  Describe(row);
  const auto& find = details_[static_cast<std::size_t>(row)];
  return find ? &*find : nullptr;
}

void FindsModel::SetPlaying(int row) {
  if (row == playing_) return;
  const int before = playing_;
  // Set before the signals, because views ask data() for the icon in answer to them. Either row
  // may be -1 for none, hence the range checks.
  playing_ = row;
  if (before >= 0 && before < rowCount()) RowChanged(before);
  if (row >= 0 && row < rowCount()) RowChanged(row);
}

void FindsModel::SetSaved(int row, const std::string& path) {
  if (row < 0 || row >= rowCount()) return;
  saved_[row] = path;
  emit dataChanged(index(row, Saved), index(row, Saved));
}

void FindsModel::RowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QString FindsModel::PlaceText(int row) const {
  const FindPlace& place = places_[static_cast<std::size_t>(row)];
  return place.layers.empty() ? QString::number(place.offset)
                              : QString::fromStdString(AddressText(place.layers, place.offset));
}

int FindsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(places_.size());
}

int FindsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString FindsModel::CellText(int row, int column) const {
  const auto at = static_cast<std::size_t>(row);
  if (column == Number) return QString::number(row + 1);
  if (column == Name) return Text(FindName(places_[at]));
  if (column == Where) return WhereText(row);
  if (column == Saved) return saved_.contains(row) ? QStringLiteral("\u2713") : QString();
  const auto& find = details_[at];
  // Only the columns above can be filled without a description; the rest wait for one.
  if (!find) {
    const bool failed = !failure_.isEmpty();
    return column == VerdictColumn && failed ? QStringLiteral("unreadable")
                                             : QStringLiteral("\u2026");
  }
  if (column == Format && places_[at].sound) {
    // Finds of every format: the format's name first, then what it holds.
    const SoundFormat format = places_[at].sound->format;
    // A plain wave's codec comes from its description, another format's from encodings_. That
    // stays empty for a find inside compressed data, which then shows the format's name alone.
    const QString codec = format == SoundFormat::Wave && places_[at].layers.empty()
                              ? kColumns[column].text(*find)
                              : encodings_[at];
    const QString name = QString::fromLatin1(FormatName(format));
    return codec.isEmpty() ? name : name + QStringLiteral(": ") + codec;
  }
  return kColumns[column].text(*find);
}

QVariant FindsModel::SortKey(int row, int column) const {
  if (column == Number) return row + 1;
  if (column == Where) {
    // By where it or its outermost stream starts, then as it reads.
    const FindPlace& place = places_[static_cast<std::size_t>(row)];
    const std::int64_t start = place.layers.empty() ? place.offset : place.layers.front().offset;
    // Padded with zeros because the keys are compared as text: offset 9 must come before 10, yet
    // "10" sorts before "9". Twenty places hold any 64-bit offset.
    return QStringLiteral("%1 %2").arg(start, 20, 10, QLatin1Char('0')).arg(WhereText(row));
  }
  const auto& find = details_[static_cast<std::size_t>(row)];
  if (find && column != Saved) {
    QVariant key = kColumns[column].key(*find);
    if (key.isValid()) return key;
  }
  // Texts sort without regard to case; numbers not described yet first.
  if (kColumns[column].numeric) return qlonglong{-2};
  return CellText(row, column).toCaseFolded();
}

QString FindsModel::WhereText(int row) const {
  const FindPlace& place = places_[static_cast<std::size_t>(row)];
  // Inside a container the searched file is the first step of the way.
  const std::string file =
      place.layers.empty() ? std::string() : std::filesystem::path(fileName_).filename().string();
  // Qualified, since the member of the same name hides the free function here.
  return Text(tolvane::WhereText(file, place));
}

QString FindsModel::ToolTip(int row, int column) const {
  if (column == Where) return PlaceText(row);
  if (column == Saved) {
    const auto saved = saved_.find(row);
    return saved == saved_.end() ? QString() : QString::fromStdString(saved->second);
  }
  const auto& find = details_[static_cast<std::size_t>(row)];
  // Empty while the row is merely waiting its turn, so no tip appears then.
  if (!find) return failure_;
  QStringList lines;
  if (find->title) lines.append(QStringLiteral("Title: ") + QString::fromUtf8(*find->title));
  for (const std::string& note : find->notes) lines.append(QString::fromUtf8(note));
  if (find->inside) lines.append(QStringLiteral("Inside find %1").arg(*find->inside));
  if (!find->contains.empty())
    lines.append(QStringLiteral("Contains finds ") + Numbers(find->contains));
  return lines.join(QLatin1Char('\n'));
}

// Never describes a row itself, so painting, sorting and filtering do not read the file.
QVariant FindsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return CellText(row, column);
    case SortRole:
      return SortKey(row, column);
    case FormatRole: {
      // A place without a recognized sound counts as a wave, as in Describe(). No description is
      // needed, so filtering by format works from the start.
      const FindPlace& place = places_[static_cast<std::size_t>(row)];
      return QString::fromLatin1(FormatName(place.sound ? place.sound->format : SoundFormat::Wave));
    }
    case Qt::ToolTipRole:
      return ToolTip(row, column);
    case Qt::TextAlignmentRole:
      return kColumns[column].numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::DecorationRole:
      if (column == Number && row == playing_)
        return QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
      return {};
    default:
      return {};
  }
}

QVariant FindsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Rows get no header text; the Number column serves for that. The section must be a valid
  // column.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return QString::fromLatin1(kColumns[section].title);
}

}  // namespace tolvane
