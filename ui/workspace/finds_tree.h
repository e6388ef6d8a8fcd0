// The finds grouped by where they lie: the searched file, then each stream
// around them (an archive member by its path, another stream by its codec
// and offset), then the finds themselves; every group says how many finds
// it holds.
#pragma once

#include <QStandardItemModel>
#include <string>
#include <vector>

#include "finds/find_place.h"

namespace tolvane {

class FindsTree final : public QStandardItemModel {
 public:
  /// The role of a find's item whose value is its list index; groups have none.
  static constexpr int IndexRole = Qt::UserRole;

  explicit FindsTree(QObject* parent) : QStandardItemModel(parent) {}

  /// Groups the finds at these list indexes of places (in this order), all
  /// in the file fileName names.
  void Group(const std::string& fileName, const std::vector<FindPlace>& places,
             const std::vector<int>& indexes);

  /// The item of the find at list index; an invalid index when it is not
  /// grouped.
  QModelIndex IndexOf(int index) const;
};

}  // namespace tolvane
