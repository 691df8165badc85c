// One game between two sides, each with its own network, cache, options and limits. One thread
// plays it, running one search at a time; any other may cancel it.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/callbacks.h"
#include "chess/pgn.h"
#include "mcts/search.h"
#include "selfplay/options.h"
#include "selfplay/resignation.h"
#include "trainingdata/trainingdata.h"
#include "trainingdata/writer.h"
#include "utils/mutex.h"

namespace tyxlab {

// A search ends at the first of these that it reaches.
struct MoveLimits {
  // These include the visits of a reused tree.
  int64_t visits = kNoLimit;
  int64_t playouts = kNoLimit;
  // Milliseconds.
  int64_t movetime = kNoLimit;
};

// One side of a game. What it points to must outlive the game.
struct PlayerOptions {
  Network* network = nullptr;
  // These two are called on the threads of the search.
  CallbackUciResponder::BestMoveCallback on_best_move{};
  CallbackUciResponder::ThinkingCallback on_info{};
  // Receives the game as it would have gone on with a move that had too few visits.
  std::function<void(const Opening&)> on_discard{};
  NNCache* nn_cache = nullptr;
  const OptionsDict* options = nullptr;
  MoveLimits limits{};
};

class SelfPlayGame {
 public:
  // A game that reaches this ply is given up undecided.
  static constexpr int kMaxGamePly = 450;

  // Plays the opening's moves, or some of them if a side has a stop probability.
  SelfPlayGame(PlayerOptions white, PlayerOptions black, bool shared_tree, const Opening& opening);

  // Plays until the game ends or is cancelled. Call it once. The tablebase may be null.
  void PlayMoves(int white_threads, int black_threads, bool training, SyzygyTablebase* tablebase,
                 bool resign_enabled);
  // Any thread may call this, at any time. The game then ends undecided.
  void Cancel();

  GameResult GetResult() const { return result_; }
  // As White sees the board, those of the opening included.
  const MoveList& GetMoves() const { return moves_; }
  int GetOpeningPlies() const { return opening_plies_; }
  int GetSearchedMoves() const { return searched_moves_; }
  uint64_t GetPlayoutsTotal() const { return playouts_total_; }

  // These two are for a decided game.
  float ResignThresholdEstimate() const;
  void WriteRecords(TrainingDataWriter& writer) const;

 private:
  Colour SideToMove() const { return trees_[kWhite]->IsBlackToMove() ? kBlack : kWhite; }
  const PlayerOptions& Mover() const { return sides_[SideToMove()]; }
  NodeTree& MoversTree() const { return *trees_[SideToMove()]; }

  void PlayOpening(const MoveList& moves);
  void MakeMove(Move move);

  // The steps of one move. The first two set the result when they end the game.
  bool EndsByRule();
  bool EndsByAdjudication(const Forecast& forecast);
  // Tells whether the search ran to its end.
  bool RunSearch(int threads, SyzygyTablebase* tablebase);
  std::unique_ptr<UciResponder> MakeResponder() const;
  EvaluatedMove ChooseMove();
  void Discard(Move move) const;
  void AppendRecord(const SearchOutcome& outcome);
  void DropSearch();

  // By colour.
  const std::array<PlayerOptions, 2> sides_;
  const std::array<FillEmptyHistory, 2> history_fill_;
  // Both hold the whole game. They may be one and the same tree.
  std::array<std::shared_ptr<NodeTree>, 2> trees_;

  const std::string start_fen_;
  // Castling is reported as the king taking its rook.
  const bool uci_chess960_;
  const InputFormat record_input_format_;

  MoveList moves_;
  int opening_plies_ = 0;
  int searched_moves_ = 0;
  uint64_t playouts_total_ = 0;
  GameResult result_ = GameResult::UNDECIDED;
  bool ended_by_adjudication_ = false;
  ForecastExtremes extremes_;
  std::vector<V6TrainingData> records_;

  // Held to change the two members below, so that no search escapes Cancel(). The playing thread
  // reads them without it.
  Mutex lock_;
  std::atomic<bool> aborted_ = false;
  // Null between moves. It comes last, since it must go before the trees and the callbacks.
  std::unique_ptr<Search> search_;
};

}  // namespace tyxlab
