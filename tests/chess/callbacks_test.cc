/*
 * Sends search reports through responders that wrap another responder, and checks what arrives at
 * the far end. Each chain ends in a sink that copies the report into the fixture, where the test
 * reads it. One group of cases covers the rewriting of castling moves, the other the removal of
 * single fields.
 */
#include "chess/callbacks.h"

#include <gmock/gmock.h>

#include "support/chess.h"

namespace tyxlab {
namespace {

// Keeps what reaches the end of a chain.
class ResponseChain : public testing::Test {
 protected:
  // The callbacks write through the fixture pointer, so a chain must not outlive the test that
  // built it.
  std::unique_ptr<UciResponder> Sink() {
    return std::make_unique<CallbackUciResponder>(
        [this](const BestMoveInfo& info) { best_ = info; },
        [this](const std::vector<ThinkingInfo>& infos) { infos_ = infos; });
  }

  BestMoveInfo best_;
  std::vector<ThinkingInfo> infos_;
};

TEST_F(ResponseChain, RewritesOnlyCastlingFromTheStandardSquares) {
  // Whether a move is rewritten depends on the position at its own ply: e1h1 becomes e1g1 for a
  // king on e1 and stays as it is for a rook there. The empty move a1a1 passes through unchanged.
  const struct {
    const char* fen;
    const char* searched;
    const char* shown;
  } kCases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1h1 e8a8 f1e1", "e1g1 e8c8 f1e1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "e8h8 e1a1", "e8g8 e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "e8h8 a1a1", "e8g8 a1a1"},
      {"4k3/8/8/8/8/8/8/5K1R w H", "f1h1 e8d8", "f1h1 e8d8"},
      {"3k4/8/8/8/8/8/K7/4R3 w", "e1h1 d8c8", "e1h1 d8c8"},
      {"7k/5Q2/6K1/8/8/8/8/8 b", "a1a1 a1a1", "a1a1 a1a1"},
  };
  for (const auto& [fen, searched, shown] : kCases) {
    SCOPED_TRACE(searched);
    Chess960Transformer chain(Sink(), ChessBoard(fen));
    const MoveList line = ParseMoves(searched);
    const MoveList expected = ParseMoves(shown);

    // Two records show that the rewriting does not stop after the first.
    std::vector<ThinkingInfo> infos = {{.pv = line}, {.pv = line}};
    chain.OutputThinkingInfo(&infos);
    EXPECT_EQ(infos_.at(0).pv, expected);
    EXPECT_EQ(infos_.at(1).pv, expected);

    BestMoveInfo best = {.bestmove = line[0], .ponder = line[1]};
    chain.OutputBestMove(&best);
    EXPECT_EQ(best_.bestmove, expected[0]);
    EXPECT_EQ(best_.ponder, expected[1]);
  }
}

TEST_F(ResponseChain, EachFilterRemovesItsOwnFieldFromEveryRecord) {
  const ThinkingInfo info = {.wdl = ThinkingInfo::WDL{1, 2, 997}, .moves_left = 40};

  std::vector<ThinkingInfo> infos = {info, info};
  WDLResponseFilter(Sink()).OutputThinkingInfo(&infos);
  // The last term checks that the other field survives, so a filter that cleared whole records
  // would fail.
  EXPECT_TRUE(!infos_.at(0).wdl && !infos_.at(1).wdl && infos_.at(1).moves_left);

  infos = {info, info};
  MovesLeftResponseFilter(Sink()).OutputThinkingInfo(&infos);
  EXPECT_TRUE(!infos_.at(0).moves_left && !infos_.at(1).moves_left && infos_.at(1).wdl);
}

}  // namespace
}  // namespace tyxlab
