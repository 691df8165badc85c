// The pieces, the castling and en-passant rights, and the rules of moving.
//
// A board is always seen from the side to move: "our" pieces move up the board. When that side is
// Black the board is stored mirrored, so each rule is written once and every Move is relative to
// the mover. Whatever generates moves or tests attacks needs SetUpMagicBitboards() to have run.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "chess/bitboard.h"
#include "chess/generated_moves.h"
#include "chess/move.h"

namespace tyxlab {

// The checks and pins that bear on our king.
struct KingAttackInfo {
  // The checking pieces and the squares between them and the king; empty when not in check.
  BitBoard check_mask;
  BitBoard pinned_pieces;
  bool double_check = false;
};

class ChessBoard {
 public:
  struct Castlings {
    // The bits of `rights`.
    static constexpr uint8_t kOurKingside = 1;
    static constexpr uint8_t kOurQueenside = 2;
    static constexpr uint8_t kTheirKingside = 4;
    static constexpr uint8_t kTheirQueenside = 8;

    bool we_can_castle_kingside() const { return rights & kOurKingside; }
    bool we_can_castle_queenside() const { return rights & kOurQueenside; }
    bool they_can_castle_kingside() const { return rights & kTheirKingside; }
    bool they_can_castle_queenside() const { return rights & kTheirQueenside; }
    bool no_rights() const { return rights == 0; }

    // Exchanges our side and theirs.
    void Mirror() {
      std::swap(our_queenside_rook, their_queenside_rook);
      std::swap(our_kingside_rook, their_kingside_rook);
      rights = (rights >> 2 & 3) | (rights << 2 & 12);
    }

    // The castling field of a FEN in which we are White.
    std::string as_string() const;

    // The files of the castling rooks. A file means nothing once its right is gone.
    uint8_t our_queenside_rook = kFileA;
    uint8_t their_queenside_rook = kFileA;
    uint8_t our_kingside_rook = kFileH;
    uint8_t their_kingside_rook = kFileH;
    uint8_t rights = 0;
  };

  static constexpr char kStartposFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  static const ChessBoard kStartposBoard;

  // An empty board, good only for being set or assigned to.
  ChessBoard() = default;
  explicit ChessBoard(std::string_view fen) { SetFromFen(fen); }

  BitBoard ours() const { return ours_; }
  BitBoard theirs() const { return theirs_; }
  BitBoard occupied() const { return ours_ | theirs_; }

  // These hold the pieces of both sides.
  BitBoard pawns() const { return pawns_ - kMarkerRanks; }
  BitBoard knights() const { return occupied() - (rooks_ | bishops_ | pawns() | kings()); }
  BitBoard bishops() const { return bishops_ - rooks_; }
  BitBoard rooks() const { return rooks_ - bishops_; }
  BitBoard queens() const { return rooks_ & bishops_; }
  BitBoard kings() const { return BitBoard(our_king_) | BitBoard(their_king_); }

  // A square of the last rank marks the file on which we may capture en passant. Seen from the
  // side that made the double step, the marker is on the first rank.
  BitBoard en_passant() const { return pawns_ & kMarkerRanks; }

  BoardSquare our_king() const { return our_king_; }
  BoardSquare their_king() const { return their_king_; }
  const Castlings& castlings() const { return castlings_; }
  // Whether we are Black.
  bool flipped() const { return flipped_; }

  // Turns the board to the other side's view.
  void Mirror();

  // Equality and the hash leave out the files of the castling rooks.
  bool operator==(const ChessBoard& other) const;

  // In fen.cc.

  // Fields missing from the end default to "w - - 0 1". Throws "Bad fen string..." for malformed
  // text and for boards that the rules cannot work on, except the one kind that takes the attack
  // tables to tell: see CanCaptureKing(). An en-passant square that no pawn can just have passed
  // is ignored.
  void SetFromFen(std::string_view fen, int* rule50_ply = nullptr, int* full_moves = nullptr);

  // In board.cc.

  // Plays a move that is at least pseudo-legal, with castling in either notation, and keeps the
  // mover's view. Returns whether the move resets the fifty-move counter.
  bool ApplyMove(Move move);

  // Convert between e1g1 and e1h1, and between e1c1 and e1a1. Other moves pass unchanged.
  Move ToRookSquareCastling(Move move) const;
  Move ToTwoSquareCastling(Move move) const;

  bool HasMatingMaterial() const;
  uint64_t Hash() const;

  // In movegen.cc.

  // The order is that of the origin squares, and search results depend on it. A board that was set
  // up rather than played can have far more than 255 moves.
  GeneratedMoves GenerateLegalMoves() const;
  // Also has the moves that leave our king attacked, except a king's step to an attacked square.
  GeneratedMoves GeneratePseudolegalMoves() const;

  KingAttackInfo GenerateKingAttackInfo() const;
  // Whether a pseudo-legal move is legal.
  bool IsLegalMove(Move move, const KingAttackInfo& info) const;

  // Whether a piece of theirs attacks the square.
  bool IsUnderAttack(BoardSquare square) const;
  bool IsUnderCheck() const { return IsUnderAttack(our_king_); }
  // No game reaches such a board, and none may be played on from it.
  bool CanCaptureKing() const;

  // The legal move that `move` stands for, which is relative to the mover and may castle in either
  // notation.
  std::optional<Move> FindLegalMove(Move move) const;
  // The same for absolute UCI text. Throws "Bad move: " unless that names a legal move.
  Move ParseLegalMove(std::string_view text) const;

 private:
  class FenReader;
  template <bool kLegalOnly>
  class MoveGenerator;

  static constexpr BitBoard kMarkerRanks = BitBoard::OfRank(kRank1) | BitBoard::OfRank(kRank8);

  bool IsEnPassant(Move move) const {
    return move.from().rank() == kRank5 && move.from().file() != move.to().file() &&
           pawns_.test(move.from()) && pawns_.test(BoardSquare(kRank8, move.to().file()));
  }
  // Where the checks and pins let a piece other than the king go.
  BitBoard SafeDestinations(BoardSquare from, const KingAttackInfo& info) const;
  // IsUnderAttack() as if only `blockers` stood in the way of sliding pieces.
  bool IsUnderAttack(BoardSquare square, BitBoard blockers) const;

  // The steps of ApplyMove().
  bool ApplyKingMove(Move move);
  void ApplyCastling(BoardSquare rook);
  void ApplyPawnMove(Move move);
  bool ApplyPieceMove(Move move);
  bool OccupyDestination(Move move);

  BitBoard ours_;
  BitBoard theirs_;
  // Queens are in both of these sets. A piece that is in no set and no king is a knight.
  BitBoard rooks_;
  BitBoard bishops_;
  // Pawns, and on the first and last rank the en-passant markers.
  BitBoard pawns_;
  BoardSquare our_king_;
  BoardSquare their_king_;
  Castlings castlings_;
  bool flipped_ = false;
};

inline void ChessBoard::Mirror() {
  std::swap(ours_, theirs_);
  ours_.Mirror();
  theirs_.Mirror();
  rooks_.Mirror();
  bishops_.Mirror();
  pawns_.Mirror();
  our_king_ = std::exchange(their_king_, our_king_.Mirrored()).Mirrored();
  castlings_.Mirror();
  flipped_ = !flipped_;
}

inline bool ChessBoard::operator==(const ChessBoard& other) const {
  return ours_ == other.ours_ && theirs_ == other.theirs_ && rooks_ == other.rooks_ &&
         bishops_ == other.bishops_ && pawns_ == other.pawns_ && our_king_ == other.our_king_ &&
         their_king_ == other.their_king_ && castlings_.rights == other.castlings_.rights &&
         flipped_ == other.flipped_;
}

// The placement field of a FEN, from the piece letter of each square; 0 is an empty square.
std::string FenPlacement(const std::array<char, kSquareCount>& letters);

}  // namespace tyxlab
