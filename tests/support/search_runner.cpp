/*
 * Runs the real search on a file and compares it with the model's outcome for the same bytes.
 * RunSearch turns exceptions and the state's wave table into a model::Outcome, so both sides have
 * one form. CheckSearch ties it together, and compares the pumps itself because RunSearch does not
 * fill them in.
 */
#include "support/search_runner.h"

#include <algorithm>

#include "base/errors.h"
#include "support/recording_observer.h"

namespace tolvane::testing {

model::Outcome RunSearch(SearchMethod method, ScanState& state, const std::string& path,
                         SearchObserver& observer) {
  model::Outcome out;
  // These two errors are expected outcomes and become fields; another exception passes through to
  // the test. What was found before the error is still collected below.
  try {
    Search(method, state, path, observer);
  } catch (const OverflowError&) {
    out.overflow = true;
  } catch (const IoError& error) {
    out.ioError = error.Code();
  }
  out.waveCount = state.Waves.WaveCount();
  // The count can exceed what the table stores, as it does in the model after an error, so reading
  // stops at MaxWaves. Positions are numbered from 1.
  const int stored = std::min<int>(out.waveCount, MaxWaves);
  for (int n = 1; n <= stored; ++n) out.finds.push_back(state.Waves.WavePositions(n));
  EXPECT_FALSE(state.SourceFile.IsOpen()) << "the search left its file open";
  return out;
}

void ExpectMatchesModel(const model::Outcome& real, const model::Outcome& expected,
                        const std::vector<std::uint64_t>& realFoundCalls) {
  EXPECT_EQ(real.waveCount, expected.waveCount);
  EXPECT_EQ(real.overflow, expected.overflow);
  EXPECT_EQ(real.ioError, expected.ioError);
  // The model lists every find, also those beyond the table, so its list is cut to the same length
  // before comparing.
  const std::size_t stored = std::min<std::size_t>(expected.finds.size(), MaxWaves);
  const std::vector<std::int32_t> expectedStored(expected.finds.begin(),
                                                 expected.finds.begin() + static_cast<long>(stored));
  EXPECT_EQ(real.finds, expectedStored);
  EXPECT_EQ(realFoundCalls, expected.foundCalls);
}

model::Outcome CheckSearch(SearchMethod method, const std::vector<std::uint8_t>& bytes,
                           std::uint64_t stopAtPump) {
  TempDir dir;
  ScanState state;
  // The observer keeps a reference to state and sets the stop request in it during a pump, so
  // state must be declared first and be the one the search uses.
  RecordingObserver observer(state, stopAtPump);
  const auto real = RunSearch(method, state, dir.Write("searched.bin", bytes), observer);
  // The original model takes no stop, so for that method the real search is expected to run on
  // whatever stopAtPump says.
  const auto expected = method == SearchMethod::Original ? model::Original(bytes)
                                                         : model::Alternate(bytes, stopAtPump);
  ExpectMatchesModel(real, expected, observer.foundCalls);
  EXPECT_EQ(observer.pumps, expected.pumps);
  return real;
}

}  // namespace tolvane::testing
