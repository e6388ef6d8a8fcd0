// What the Finds window shows of its table, and in which order: rows that
// hold a text in any column and have a chosen verdict and format, sorted by
// any column.
#pragma once

#include <QSortFilterProxyModel>

namespace tolvane {

class FindsFilter final : public QSortFilterProxyModel {
 public:
  explicit FindsFilter(QObject* parent);

  /// Shows only the rows that hold text (without regard to case) in any
  /// column; an empty text shows all.
  void SetText(const QString& text);
  /// Shows only the rows whose verdict reads verdict; an empty one shows all.
  void SetVerdict(const QString& verdict);
  /// Shows only the finds of the format of that name; an empty one shows all.
  void SetFormat(const QString& format);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString verdict_;
  QString format_;
};

}  // namespace tolvane
