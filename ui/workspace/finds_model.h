// The Finds window's table: one row per find of the last search, its
// details filled in step by step so that a thousand finds never hold up
// the window, which find plays and which were saved in this run.
#pragma once

#include <QAbstractTableModel>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "finds/find_details.h"
#include "finds/find_place.h"

namespace tolvane {

class FindsModel final : public QAbstractTableModel {
 public:
  /// The columns, in the order shown; finds_model.cpp describes each in one
  /// table (title, alignment, text, sort key).
  enum Column {
    Number,
    Name,
    Where,
    Size,
    Format,
    Duration,
    Title,
    VerdictColumn,
    Saved,
    ColumnCount
  };
  /// The role whose values sort a column: numbers (of types the sorting
  /// compares as numbers) for the numeric columns, so that 9 sorts before
  /// 10 and "-" before all; texts folded to one case for the others.
  static constexpr int SortRole = Qt::UserRole;
  /// The role whose value is the find's format name ("wave", "ogg", ...).
  static constexpr int FormatRole = Qt::UserRole + 1;

  /// Lists the finds at places (find number n at places[n - 1]) in
  /// fileName, none of them described yet, none playing or saved. A place
  /// with a sound's span names its format in the Format column.
  void Reset(std::string fileName, std::vector<FindPlace> places);

  /// Describes the next finds not yet described until budget has passed
  /// (at least one). Once the last one is, adds the nesting and releases the
  /// file. Returns whether finds remain.
  bool DescribeSome(std::chrono::microseconds budget);

  /// The details of the find in row, described now if they were not yet;
  /// nullptr when the file cannot be read (the rows then say why).
  const FindDetails* Details(int row);

  /// Marks the row that plays (-1: none).
  void SetPlaying(int row);
  int Playing() const { return playing_; }
  /// Marks row as saved to path in this run.
  void SetSaved(int row, const std::string& path);

  const std::string& FileName() const { return fileName_; }
  const FindPlace& PlaceOf(int row) const { return places_[static_cast<std::size_t>(row)]; }
  const std::vector<FindPlace>& Places() const { return places_; }
  /// Where the find in row is exactly: its offset in the file, or the
  /// address of a find inside compressed data, as commands read it back
  /// (the Where column's tool tip).
  QString PlaceText(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  /// Describes row; a read error ends all describing and is kept for the rows.
  void Describe(int row);
  void RowChanged(int row);
  QString CellText(int row, int column) const;
  /// The Where column: the place in words, decoded (place_text.h).
  QString WhereText(int row) const;
  QVariant SortKey(int row, int column) const;
  QString ToolTip(int row, int column) const;

  std::string fileName_;
  std::vector<FindPlace> places_;
  std::vector<std::optional<FindDetails>> details_;
  /// The decoder's name of each sound's encoding that is not a wave.
  std::vector<QString> encodings_;
  std::optional<FindDescriber> file_;
  std::size_t next_ = 0;  // the first row that may not be described yet
  bool nested_ = false;
  QString failure_;
  int playing_ = -1;
  std::map<int, std::string> saved_;  // row -> path
};

/// seconds as "m:ss.mmm" (minutes as many as it takes): "10:00.000".
QString MinutesText(double seconds);

}  // namespace tolvane
