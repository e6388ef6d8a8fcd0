/*
 * Puts the facts of an ended search into one line of text and tells whether a search without the
 * table's limits would list more. SearchStatus builds a head from file, method and scope and adds
 * either the reason for a refusal or the parts that apply, joined by "; ". Both functions measure
 * a refused file against the same limit.
 */
#include "search_status.h"

#include <QStringList>

namespace tolvane {
namespace {

// The table's searches keep 32-bit offsets: they read files below this size.
constexpr std::int64_t kTableFileLimit = std::int64_t{1} << 31;

// One decimal: 3221225472 bytes give "3.0 GiB".
QString Gibibytes(std::int64_t size) {
  return QString::number(static_cast<double>(size) / (1 << 30), 'f', 1) + QStringLiteral(" GiB");
}

QString ScopeText(const SearchScope& scope) {
  if (scope.table) return {};
  QString text = scope.allFormats ? QStringLiteral(" for all sound formats")
                                  : QStringLiteral(" without limits");
  if (scope.compressed) text += QStringLiteral(" inside compressed data");
  return text;
}

}  // namespace

QString SearchStatus(const SearchFacts& facts) {
  if (facts.file.isEmpty()) return {};
  // One arg() call fills all three markers in a single pass, so a file name that contains "%2" is
  // left as it is.
  const QString head =
      QStringLiteral("%1 \u2014 %2 search%3: ")
          .arg(facts.file,
               facts.method == SearchMethod::Original ? QStringLiteral("original")
                                                      : QStringLiteral("alternate"),
               ScopeText(facts.scope));
  if (facts.refused) {
    // An unknown size of -1 is below the limit and ends up at "nothing searched".
    if (facts.fileSize >= kTableFileLimit) {
      return head + QStringLiteral("the file is %1: the classic search reads files below 2 GiB")
                        .arg(Gibibytes(facts.fileSize));
    }
    return head + QStringLiteral("nothing searched");
  }
  QStringList parts;
  if (facts.found > static_cast<std::uint64_t>(facts.listed)) {
    parts.append(QStringLiteral("%1 listed of %2 found").arg(facts.listed).arg(facts.found));
  } else {
    parts.append(QStringLiteral("%1 found").arg(facts.listed));
  }
  if (facts.stopped) parts.append(QStringLiteral("stopped \u2014 the list is partial"));
  if (facts.sizeAtEnd != facts.sizeAtStart) {
    parts.append(QStringLiteral("the file %1 from %2 to %3 bytes during the search \u2014 the list "
                                "may be partial")
                     .arg(facts.sizeAtEnd < facts.sizeAtStart ? QStringLiteral("shrank")
                                                              : QStringLiteral("grew"))
                     .arg(facts.sizeAtStart)
                     .arg(facts.sizeAtEnd));
  }
  return head + parts.join(QStringLiteral("; "));
}

bool WiderSearchHelps(const SearchFacts& facts) {
  if (facts.file.isEmpty() || !facts.scope.table) return false;
  // For a refused search the size alone decides: 2147483648 bytes give true, an unknown size of -1
  // gives false.
  if (facts.refused) return facts.fileSize >= kTableFileLimit;
  return facts.found > static_cast<std::uint64_t>(facts.listed);
}

}  // namespace tolvane
