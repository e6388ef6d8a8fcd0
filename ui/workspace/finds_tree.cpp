/*
 * Turns a flat list of places into a tree and looks finds up in it again. Group() walks down from
 * a root for the searched file, one level per stream layer, making a group when a layer first
 * turns up. Captions get their counts in a last pass, and IndexOf() searches by the list index
 * stored in each find's item.
 */
#include "finds_tree.h"

#include <filesystem>
#include <map>

#include "base/percent_escape.h"
#include "finds/place_text.h"

namespace tolvane {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

/// A group's name for layer: the member's path, or the codec and where it
/// starts.
std::string LayerName(const StreamLayer& layer) {
  return layer.member ? PercentEscaped(*layer.member)
                      : layer.codec + " at " + std::to_string(layer.offset);
}

/// A group under construction: its item, its groups by the layer they
/// stand for, and how many finds lie below it.
struct Node {
  QStandardItem* item;
  QString name;
  std::map<std::pair<std::int64_t, std::string>, Node> groups;
  int finds = 0;

  Node& Below(const StreamLayer& layer) {
    auto [at, made] = groups.try_emplace({layer.offset, LayerName(layer)});
    if (made) {
      at->second.name = Text(LayerName(layer));
      at->second.item = new QStandardItem(at->second.name);
      item->appendRow(at->second.item);
    }
    // The reference stays good while more groups are added, because std::map does not move its
    // nodes.
    return at->second;
  }

  // Builds the caption from the bare name, so three finds in "a.zip" read "a.zip (3)".
  void ShowCounts() {
    item->setText(QStringLiteral("%1 (%2)").arg(name).arg(finds));
    for (auto& [key, group] : groups) group.ShowCounts();
  }
};

}  // namespace

void FindsTree::Group(const std::string& fileName, const std::vector<FindPlace>& places,
                      const std::vector<int>& indexes) {
  clear();
  setHorizontalHeaderLabels({QStringLiteral("Where")});
  if (indexes.empty()) return;
  const QString file = Text(PercentEscaped(std::filesystem::path(fileName).filename().string()));
  Node root{new QStandardItem(file), file, {}, 0};
  appendRow(root.item);
  for (const int index : indexes) {
    const FindPlace& place = places[static_cast<std::size_t>(index)];
    Node* group = &root;
    ++root.finds;
    for (const StreamLayer& layer : place.layers) {
      // A find two layers deep adds one to the root and to both groups, so a group's count
      // includes the groups below it.
      group = &group->Below(layer);
      ++group->finds;
    }
    auto* find = new QStandardItem(QStringLiteral("%1 at %2").arg(place.number).arg(place.offset));
    find->setData(index, IndexRole);
    group->item->appendRow(find);
  }
  root.ShowCounts();
}

QModelIndex FindsTree::IndexOf(int index) const {
  const QModelIndexList found =
      match(this->index(0, 0), IndexRole, index, 1, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.first();
}

}  // namespace tolvane
