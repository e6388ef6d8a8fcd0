#include "stream_descent.h"


namespace tolvane {
namespace {

/// Sets the outermost stream of progress while it lives.
class Outermost {
 public:
  Outermost(WalkProgress& progress, const DecodedStream* stream)
      : progress_(progress), was_(progress.outermost) {
    progress.outermost = stream;
  }
  ~Outermost() { progress_.outermost = was_; }
  Outermost(const Outermost&) = delete;
  Outermost& operator=(const Outermost&) = delete;

 private:
  WalkProgress& progress_;
  const DecodedStream* const was_;
};

}  // namespace

Descent DescendInto(const FoundStream& stream, const WalkLevel& level, ByteSource& input,
                    ScanState& state, FindSink& sink, const std::function<void()>& progress,
                    const std::function<bool(const WalkLevel&)>& walkInner) {
  DeepBudget& deep = *level.deep;
  StreamLayers layers = level.layers;
  layers.push_back({stream.Offset(), stream.Codec(), stream.Member()});
  if (const std::optional<StreamEnd> refused = stream.Refused()) {
    sink.Stream({layers, 0, *refused});
    return {};
  }
  // Its bytes are searched as they lie, as those of any stream not read.
  if (static_cast<int>(layers.size()) > deep.limits.depth) {
    sink.Stream({layers, 0, StreamEnd::TooDeep});
    return {};
  }
  // Its bytes are searched as they lie: the search has decoded all it may.
  if (deep.spent.load() >= deep.limits.total) {
    sink.Stream({layers, 0, StreamEnd::TotalSpent});
    return {};
  }
  ++level.progress.streams;
  DecodedStream bytes(stream, input, deep.limits, deep.spent, deep.held,
                      state.StopRequested, progress);
  DecoderMemory decoders(deep.limits.decoderMemory);
  const WalkLevel inner{bytes, nullptr, layers, &deep, &decoders, level.progress};
  const Outermost outermost(level.progress,
                            level.InFile() ? &bytes : level.progress.outermost);
  const bool goesOn = walkInner(inner);
  // The sink has all it wants: nothing more is decoded.
  if (!goesOn && !state.StopRequested) return {false, 0};
  // Its size and verdict are known only now, after the finds inside it.
  const StreamMeasure measure = bytes.Finish();
  sink.Stream({layers, measure.size, measure.end});
  return {goesOn && measure.end != StreamEnd::Stopped, measure.inputEnd};
}

}  // namespace tolvane
