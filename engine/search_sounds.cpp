/*
 * Sets up one search by recognizers: SearchFile opens and closes the file, and the callback given
 * to it builds the outermost level, with no layers around it, for SoundWalk to run.
 */
#include "search_sounds.h"

#include <optional>

#include "decoded_source.h"
#include "helper_threads.h"
#include "io/file_holes.h"
#include "search_common.h"
#include "sound_walk.h"
#include "walk_level.h"

namespace tolvane {

void SearchSounds(SearchMethod method, ScanState& state, const std::string& fileName,
                  SearchObserver& observer, FindSink& sink, const Recognizers& recognizers,
                  const DeepSearch* deep) {
  HelperThreads& threads = HelperThreads::OfRun();
  const HelperThreads::Core walking = threads.ForWalk();
  SearchFile(state, fileName, sink, [&](std::int64_t size) {
    const FileOrigin file(state.SourceFile, size);
    const StreamLayers none;
    // Both stay empty without deep, and the level then gets null pointers. They are declared
    // outside the if because the level points into them until Run() returns.
    std::optional<DeepBudget> walk;
    std::optional<DecoderMemory> decoders;
    if (deep != nullptr) {
      walk.emplace(*deep, size);
      decoders.emplace(deep->limits.decoderMemory);
    }
    WalkProgress progress{0, size};
    FileHoles holes(state.SourceFile);
    const WalkLevel level{file,     &holes, none, walk ? &*walk : nullptr,
                          decoders ? &*decoders : nullptr, progress};
    SoundWalk(method, state, level, observer, sink, recognizers, threads).Run();
  });
}

}  // namespace tolvane
