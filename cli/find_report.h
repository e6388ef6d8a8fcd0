// What `scan --details` adds to each find, in JSON and in text.
#pragma once

#include <string>
#include <vector>

#include "json.h"
#include "scan/find_details.h"
#include "scan/wave_table.h"

namespace tolvane::cli {

/// Entries 1 to min(WaveCount, MaxWaves) as the search left them.
std::vector<std::int64_t> StoredOffsets(const WaveTable& waves);

/// The finds at offsets in file (wave number n at offsets[n - 1]) with their
/// nesting and whether the media player could decode them.
std::vector<FindDetails> DescribeForReport(const std::string& file,
                                           const std::vector<std::int64_t>& offsets);

/// Adds the members of docs/scan-output.schema.json's find details to find.
void AddDetails(Json& find, const FindDetails& details);

/// Tab-separated columns: size, form, format, duration, verdict.
std::string DetailColumns(const FindDetails& details);

}  // namespace tolvane::cli
