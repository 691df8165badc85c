// The rules on the search's hot path. An item is one move.

#include <benchmark/benchmark.h>

#include "chess/position.h"
#include "support/move_checks.h"

namespace tyxlab {
namespace {

// The FEN ends after the castling field and leaves the en passant square and the counters to the
// parser.
constexpr char kMiddlegame[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq";

// The moves of the last ply are generated but not played.
void CountLeaves(benchmark::State& state, const char* fen, int depth) {
  const ChessBoard board(fen);
  uint64_t leaves = 0;
  for (auto _ : state) leaves += CountMoveSequences(board, depth);
  // The leaves are already summed over all iterations, so this total is not multiplied by their
  // number as in the benchmarks below.
  state.SetItemsProcessed(leaves);
}
BENCHMARK_CAPTURE(CountLeaves, start, ChessBoard::kStartposFen, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountLeaves, middlegame, kMiddlegame, 4)->Unit(benchmark::kMillisecond);

void GenerateLegalMoves(benchmark::State& state) {
  const ChessBoard board(kMiddlegame);
  // Handing the size to DoNotOptimize keeps the compiler from dropping a generation whose result
  // nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(board.GenerateLegalMoves().size());
  state.SetItemsProcessed(state.iterations() * board.GenerateLegalMoves().size());
}
BENCHMARK(GenerateLegalMoves);

void ApplyMove(benchmark::State& state) {
  const ChessBoard board(kMiddlegame);
  const GeneratedMoves moves = board.GenerateLegalMoves();
  for (auto _ : state) {
    for (const Move move : moves) {
      // ApplyMove changes the board in place, so each move needs a fresh copy. The time of that
      // copy is part of the result.
      ChessBoard next = board;
      next.ApplyMove(move);
      benchmark::DoNotOptimize(next);
    }
  }
  state.SetItemsProcessed(state.iterations() * moves.size());
}
BENCHMARK(ApplyMove);

void AppendToHistory(benchmark::State& state) {
  PositionHistory history(Position::FromFen(kMiddlegame));
  const GeneratedMoves moves = history.Last().GetBoard().GenerateLegalMoves();
  for (auto _ : state) {
    for (const Move move : moves) {
      // Pop undoes the Append, so each move is played from the position it was generated for and
      // the history does not grow with the iterations.
      history.Append(move);
      history.Pop();
    }
  }
  state.SetItemsProcessed(state.iterations() * moves.size());
}
BENCHMARK(AppendToHistory);

}  // namespace
}  // namespace tyxlab
