/*
 * Narrows a table to the rows that pass a text, a verdict and a format condition together; each
 * setter makes the base class ask filterAcceptsRow() again.
 */
#include "finds_filter.h"

#include "finds_model.h"

namespace tolvane {

FindsFilter::FindsFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(FindsModel::SortRole);
  setFilterKeyColumn(-1);
  setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void FindsFilter::SetText(const QString& text) { setFilterFixedString(text); }

void FindsFilter::SetVerdict(const QString& verdict) {
  verdict_ = verdict;
  invalidateFilter();
}

void FindsFilter::SetFormat(const QString& format) {
  format_ = format;
  invalidateFilter();
}

bool FindsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // A find not described yet shows an ellipsis as its verdict, so a chosen verdict hides it until
  // then.
  if (!verdict_.isEmpty() &&
      sourceModel()->index(sourceRow, FindsModel::VerdictColumn, sourceParent).data().toString() !=
          verdict_) {
    return false;
  }
  // The model answers FormatRole alike for every column.
  if (!format_.isEmpty() &&
      sourceModel()->index(sourceRow, 0, sourceParent).data(FindsModel::FormatRole).toString() !=
          format_) {
    return false;
  }
  return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

}  // namespace tolvane
