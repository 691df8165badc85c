// Reads opening books in PGN, plain or gzip-compressed.
//
// It understands the subset that books are written in: the FEN tag, algebraic or coordinate moves,
// White's move numbers, comments and results. Variations and annotation glyphs are errors. A game
// ends at the first tag or empty line after its moves.

#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/board.h"

namespace tyxlab {

struct Opening {
  std::string start_fen = ChessBoard::kStartposFen;
  // Legal moves in absolute coordinates: Black's are not mirrored.
  MoveList moves;
};

class PgnReader {
 public:
  enum class Piece { None = -1, Pawn, King, Queen, Bishop, Knight, Rook };

  // Add the games of a book. A bad FEN and a move that is illegal or ambiguous throw; the games
  // before the bad one are kept.
  void AddPgnFile(const std::string& path);
  void AddPgnText(std::string_view text);

  // Hands over the games that were read, in their order.
  std::vector<Opening> GetGames() { return std::exchange(games_, {}); }

  // The one legal move that `token` names, relative to the mover.
  static Move SanToMove(std::string_view token, const ChessBoard& board);
  static Move::Promotion PieceToPromotion(Piece piece);

 private:
  // What carries over from one line of a book to the next.
  struct ScanState {
    bool started = false;  // The game has had a line of move text.
    bool in_comment = false;
  };

  void ReadLine(std::string_view line, ScanState& state);
  void ReadTag(std::string_view line);
  void ReadToken(std::string_view token);
  // Stores the game being read and returns to the standard start position.
  void Flush();

  // The game being read; `board_` is its position after `moves_`.
  ChessBoard board_ = ChessBoard::kStartposBoard;
  MoveList moves_;
  std::string start_fen_ = ChessBoard::kStartposFen;

  std::vector<Opening> games_;
};

}  // namespace tyxlab
