/*
 * Checks positions against the table's signed 32-bit range before the table is touched: a find's
 * offset is refused in Count(), so Keep() can narrow it without a check of its own.
 */
#include "table_sink.h"

#include <limits>

#include "base/errors.h"

namespace tolvane {
namespace {

void RequireTablePosition(std::int64_t position) {
  // 2147483647 still passes; 2147483648 throws.
  if (position > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
}

}  // namespace

void TableSink::Begin(std::int64_t size) {
  RequireTablePosition(size);
  waves_.StartSearch();
}

std::uint64_t TableSink::Count(std::int64_t offset) {
  RequireTablePosition(offset);
  return waves_.CountFind();
}

bool TableSink::Keep(std::uint64_t number, const Find& find) {
  // Count() has bounded both: number <= 65535, find.offset <= 2147483647.
  waves_.StoreFind(static_cast<std::uint16_t>(number), static_cast<std::int32_t>(find.offset));
  return true;
}

void TableSink::Resuming(std::int64_t position) { RequireTablePosition(position); }

void TableSink::End() { waves_.CapCount(); }

}  // namespace tolvane
