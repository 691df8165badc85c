/*
 * Rewrites search reports in place before they travel down a chain of responders. Each output
 * method runs the link's own transform first and then hands the same pointer on, so later links
 * see the changed record. Castling is converted by replaying a line from the search's start board.
 */
#include "chess/callbacks.h"

#include <array>
#include <span>

namespace tyxlab {
namespace {

// Rewrites the castling moves of a line that starts on `board`. A null move ends the line.
void ToStandardCastling(ChessBoard board, std::span<Move> line) {
  for (Move& move : line) {
    if (move.is_null()) return;
    const Move relative = move.MirroredIf(board.flipped());
    move = board.ToTwoSquareCastling(relative).MirroredIf(board.flipped());
    board.ApplyMove(relative);
    board.Mirror();
  }
}

}  // namespace

void TransformingUciResponder::OutputBestMove(BestMoveInfo* info) {
  TransformBestMove(info);
  next_->OutputBestMove(info);
}

void TransformingUciResponder::OutputThinkingInfo(std::vector<ThinkingInfo>* infos) {
  TransformThinkingInfo(infos);
  next_->OutputThinkingInfo(infos);
}

void Chess960Transformer::TransformBestMove(BestMoveInfo* info) {
  // The ponder move answers the best move, so both go through as one line and the ponder is
  // converted on the board after the best move.
  std::array line = {info->bestmove, info->ponder};
  ToStandardCastling(start_board_, line);
  info->bestmove = line[0];
  info->ponder = line[1];
}

void Chess960Transformer::TransformThinkingInfo(std::vector<ThinkingInfo>* infos) {
  for (ThinkingInfo& info : *infos) ToStandardCastling(start_board_, info.pv);
}

void WDLResponseFilter::TransformThinkingInfo(std::vector<ThinkingInfo>* infos) {
  for (ThinkingInfo& info : *infos) info.wdl.reset();
}

void MovesLeftResponseFilter::TransformThinkingInfo(std::vector<ThinkingInfo>* infos) {
  for (ThinkingInfo& info : *infos) info.moves_left.reset();
}

}  // namespace tyxlab
