// WDL probes of the real tables in TYX_SYZYGY_DIR, with the files in memory. An item is one probe.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "support/real_tables.h"
#include "syzygy/syzygy.h"

namespace tyxlab {
namespace {

// Too many for the processor to learn their branches.
constexpr size_t kPositions = 20000;

// A random walk that starts over at each capture and at the end of the game.
std::vector<Position> PositionsAround(const Position& start) {
  std::minstd_rand random;
  std::vector<Position> positions = {start};
  while (positions.size() < kPositions) {
    const ChessBoard& board = positions.back().GetBoard();
    const GeneratedMoves moves = board.GenerateLegalMoves();
    const bool over =
        moves.empty() || board.occupied().count() < start.GetBoard().occupied().count();
    positions.push_back(over ? start : Position(positions.back(), moves[random() % moves.size()]));
  }
  return positions;
}

void ProbeWdl(benchmark::State& state, const char* fen) {
  static SyzygyTablebase tablebase;
  const char* directory = RealTablesDirectory();
  if (tablebase.max_cardinality() == 0 && (!directory || !tablebase.init(directory))) {
    return state.SkipWithError(kNoRealTables);
  }
  const std::vector<Position> positions = PositionsAround(Position::FromFen(fen));
  for (auto _ : state) {
    for (const Position& position : positions) {
      ProbeState result = ProbeState::OK;
      benchmark::DoNotOptimize(tablebase.probe_wdl(position, &result));
    }
  }
  state.SetItemsProcessed(state.iterations() * positions.size());
}
BENCHMARK_CAPTURE(ProbeWdl, pieces, "8/8/3k4/8/8/2n5/8/R3K3 w")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProbeWdl, pawns, "8/5p2/3k4/8/8/8/1P6/4K3 w")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tyxlab
