// One point of a game, and the list of a game's positions that repetitions are counted in.
//
// A position holds its board from both sides, so the input encoder can read any earlier position
// in the frame of the side that is to move at the end. Positions are plain values without
// pointers: a history copies as one block of memory.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace tyxlab {

// Ordered from Black's best result to White's.
enum class GameResult : uint8_t { UNDECIDED, BLACK_WON, DRAW, WHITE_WON };

// A game is drawn after this many plies without a capture or a pawn move.
inline constexpr int kFiftyMovePlies = 100;

class Position {
 public:
  Position(const ChessBoard& board, int rule50_ply, int game_ply);
  // The position after a legal move. Its repetitions are counted only in a PositionHistory.
  Position(const Position& parent, Move move);

  // A position that is safe to play from. Throws "Bad fen string..." as ChessBoard::SetFromFen
  // does, and also when the side to move can capture the king.
  static Position FromFen(std::string_view fen);

  // The board as the side to move sees it, and as its opponent does.
  const ChessBoard& GetBoard() const { return us_board_; }
  const ChessBoard& GetThemBoard() const { return them_board_; }
  bool IsBlackToMove() const { return us_board_.flipped(); }

  // Plies since the last capture or pawn move.
  int GetRule50Ply() const { return rule50_ply_; }
  // How often the position has occurred before.
  int GetRepetitions() const { return repetitions_; }
  // Plies since it last occurred, or 0.
  int GetCycleLength() const { return cycle_length_; }
  // 0 before White's first move. A FEN's counters can make this and the rule-50 ply negative.
  int GetGamePly() const { return game_ply_; }

  // By lack of material, the fifty-move rule or a threefold repetition. A mate overrules it.
  bool IsDrawnByRule() const {
    return !us_board_.HasMatingMaterial() || rule50_ply_ >= kFiftyMovePlies || repetitions_ >= 2;
  }

 private:
  friend class PositionHistory;

  ChessBoard us_board_;
  ChessBoard them_board_;
  int rule50_ply_;
  int repetitions_ = 0;
  int cycle_length_ = 0;
  int game_ply_;
};

// Everything but Reset() and GetLength() needs at least one position.
class PositionHistory {
 public:
  PositionHistory() = default;
  explicit PositionHistory(const Position& start) : positions_{start} {}

  void Reset(const ChessBoard& board, int rule50_ply, int game_ply);
  // Plays a legal move, relative to the side to move. References to positions do not survive it.
  void Append(Move move);
  void Pop() { positions_.pop_back(); }
  // Keeps at most the first `length` positions, and the memory of all.
  void Trim(int length) {
    if (length < GetLength()) positions_.erase(positions_.begin() + length, positions_.end());
  }

  int GetLength() const { return static_cast<int>(positions_.size()); }
  const Position& GetPositionAt(int index) const { return positions_[index]; }
  const Position& Starting() const { return positions_.front(); }
  const Position& Last() const { return positions_.back(); }
  bool IsBlackToMove() const { return Last().IsBlackToMove(); }

  GameResult ComputeGameResult() const;
  // Whether any position since the last capture or pawn move is a repetition.
  bool HasRepetitionSinceLastZeroing() const;
  // A hash of the last `count` boards with their repetitions, and of the last rule-50 ply.
  uint64_t HashLast(int count) const;

 private:
  void CountRepetitionsOfLast();

  std::vector<Position> positions_;
};

std::string GetFen(const Position& position);

}  // namespace tyxlab
