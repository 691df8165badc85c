// How a search reports: the records behind the "info" and "bestmove" lines, and the responders that
// receive them. Responders form a chain in which each link may rewrite a record in place before it
// passes it on. No link keeps state between calls, so any search thread may call one.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chess/board.h"

namespace tyxlab {

// The move that a search chose. Moves are as White sees the board.
struct BestMoveInfo {
  Move bestmove{};
  // The expected reply, or the null move.
  Move ponder{};

  // Only self-play sets these: the player (1 or 2), the game's number and the side that moved.
  int player = -1;
  int game_id = -1;
  std::optional<bool> is_black{};
};

// The fields of one "info" line. A field at its default is left out of the line.
struct ThinkingInfo {
  // Win, draw and loss in per mille, for the side to move.
  struct WDL {
    int w = 0;
    int d = 0;
    int l = 0;
  };

  int depth = -1;
  int seldepth = -1;
  // Milliseconds since the search started.
  int64_t time = -1;
  int64_t nodes = -1;
  int nps = -1;
  // How full the evaluation cache is, in per mille.
  int hashfull = -1;
  // Moves to mate; negative when the side to move is being mated.
  std::optional<int> mate{};
  // Centipawns.
  std::optional<int> score{};
  std::optional<WDL> wdl{};
  int tb_hits = -1;
  // As White sees the board.
  std::vector<Move> pv{};
  // This line's rank among several principal variations, from 1.
  int multipv = -1;
  std::string comment{};

  // Only self-play sets these three, as in BestMoveInfo.
  int player = -1;
  int game_id = -1;
  std::optional<bool> is_black{};

  std::optional<int> moves_left{};
};

// Receives any number of info batches and at most one best move. It may change the records.
class UciResponder {
 public:
  virtual ~UciResponder() = default;

  virtual void OutputBestMove(BestMoveInfo* info) = 0;
  virtual void OutputThinkingInfo(std::vector<ThinkingInfo>* infos) = 0;
};

// The end of a chain: hands the records to two functions.
class CallbackUciResponder : public UciResponder {
 public:
  using BestMoveCallback = std::function<void(const BestMoveInfo&)>;
  using ThinkingCallback = std::function<void(const std::vector<ThinkingInfo>&)>;

  CallbackUciResponder(BestMoveCallback on_best_move, ThinkingCallback on_info)
      : on_best_move_(std::move(on_best_move)), on_info_(std::move(on_info)) {}

  void OutputBestMove(BestMoveInfo* info) override { on_best_move_(*info); }
  void OutputThinkingInfo(std::vector<ThinkingInfo>* infos) override { on_info_(*infos); }

 private:
  const BestMoveCallback on_best_move_;
  const ThinkingCallback on_info_;
};

// Connects a chain that one search owns to a responder that outlives the search.
class NonOwningUciRespondForwarder : public UciResponder {
 public:
  explicit NonOwningUciRespondForwarder(UciResponder* target) : target_(target) {}

  void OutputBestMove(BestMoveInfo* info) override { target_->OutputBestMove(info); }
  void OutputThinkingInfo(std::vector<ThinkingInfo>* infos) override {
    target_->OutputThinkingInfo(infos);
  }

 private:
  UciResponder* const target_;
};

// A link that rewrites the records on their way to the next responder, which it owns.
class TransformingUciResponder : public UciResponder {
 public:
  explicit TransformingUciResponder(std::unique_ptr<UciResponder> next) : next_(std::move(next)) {}

  void OutputBestMove(BestMoveInfo* info) final;
  void OutputThinkingInfo(std::vector<ThinkingInfo>* infos) final;

 private:
  virtual void TransformBestMove(BestMoveInfo*) {}
  virtual void TransformThinkingInfo(std::vector<ThinkingInfo>*) {}

  const std::unique_ptr<UciResponder> next_;
};

// Rewrites castling from the search's notation (e1h1) to that of standard chess (e1g1).
class Chess960Transformer : public TransformingUciResponder {
 public:
  // `start_board` is the position that the search starts from.
  Chess960Transformer(std::unique_ptr<UciResponder> next, const ChessBoard& start_board)
      : TransformingUciResponder(std::move(next)), start_board_(start_board) {}

 private:
  void TransformBestMove(BestMoveInfo* info) override;
  void TransformThinkingInfo(std::vector<ThinkingInfo>* infos) override;

  const ChessBoard start_board_;
};

// Removes the win, draw and loss figures.
class WDLResponseFilter : public TransformingUciResponder {
 public:
  using TransformingUciResponder::TransformingUciResponder;

 private:
  void TransformThinkingInfo(std::vector<ThinkingInfo>* infos) override;
};

// Removes the estimate of the moves left.
class MovesLeftResponseFilter : public TransformingUciResponder {
 public:
  using TransformingUciResponder::TransformingUciResponder;

 private:
  void TransformThinkingInfo(std::vector<ThinkingInfo>* infos) override;
};

}  // namespace tyxlab
