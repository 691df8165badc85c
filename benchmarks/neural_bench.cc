// What the search pays for each position, apart from the backend. An item is one position.

#include <benchmark/benchmark.h>

#include <vector>

#include "neural/cache.h"
#include "neural/encoder.h"
#include "neural/factory.h"
#include "utils/hash.h"

namespace tyxlab {
namespace {

// Eight positions without a zeroing move, so that every slot is filled.
PositionHistory QuietGame() {
  PositionHistory game(Position::FromFen("8/K7/8/3R4/8/8/5k2/6r1 w - - 10 60"));
  for (const char* move : {"d5d4", "g1h1", "d4d3", "h1h2", "a7a6", "f2g2", "a6a7", "h2h1"}) {
    game.Append(game.Last().GetBoard().ParseLegalMove(move));
  }
  return game;
}

InputPlanes Encode(int64_t format, const PositionHistory& game) {
  return EncodePositionForNN(static_cast<InputFormat>(format), game, kMoveHistory,
                             FillEmptyHistory::FEN_ONLY, nullptr);
}

// In the canonical formats this position takes all three reflections, which is the worst case.
void EncodePosition(benchmark::State& state) {
  const PositionHistory game = QuietGame();
  for (auto _ : state) benchmark::DoNotOptimize(Encode(state.range(0), game));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EncodePosition)->ArgName("format")->Arg(1)->Arg(3)->Arg(5);

void CacheHit(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  NNCache cache(size);
  for (int i = 0; i < size; ++i) cache.Insert(HashMix(i), std::make_unique<CachedNNRequest>());
  uint64_t lookups = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.Lookup(HashMix(HashMix(lookups++) % size))->q);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CacheHit)->ArgName("entries")->Arg(1000)->Arg(2000000);

// Includes encoding, the random backend and, once the cache is full, an eviction.
void CacheMiss(benchmark::State& state) {
  constexpr int kBatchSize = 256;
  const PositionHistory game = QuietGame();
  const std::vector<uint16_t> moves(30);
  const auto network = NetworkFactory::Get()->Create("random", std::nullopt, OptionsDict());
  NNCache cache(200000);
  uint64_t positions = 0;
  for (auto _ : state) {
    CachingComputation computation(network->NewComputation(), &cache);
    computation.Reserve(kBatchSize);
    for (int i = 0; i < kBatchSize; ++i) {
      computation.AddInput(HashMix(positions++), Encode(1, game), moves);
    }
    computation.ComputeBlocking();
  }
  state.SetItemsProcessed(positions);
}
BENCHMARK(CacheMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tyxlab
