/*
 * Plays moves on a board seen from the mover's side, converts castling notation, judges mating
 * material and hashes the position. ApplyMove() picks the king, pawn or piece step by what stands
 * on the origin. Each step updates the square sets, the castling rights and the en-passant marker,
 * and all but castling go through OccupyDestination(). That call clears a captured piece from its
 * sets, so it must come before the moved piece enters them.
 */
#include "chess/board.h"

#include "chess/attacks.h"
#include "utils/hash.h"

namespace tyxlab {
namespace {

constexpr BoardSquare kA1(kRank1, kFileA);
constexpr BoardSquare kC1(kRank1, kFileC);
constexpr BoardSquare kD1(kRank1, kFileD);
constexpr BoardSquare kE1(kRank1, kFileE);
constexpr BoardSquare kF1(kRank1, kFileF);
constexpr BoardSquare kG1(kRank1, kFileG);
constexpr BoardSquare kH1(kRank1, kFileH);

constexpr BitBoard kLightSquares(0x55aa55aa55aa55aa);

// Takes the piece along if it belongs to the set.
void CarryAlong(BitBoard& pieces, Move move) {
  if (!pieces.test(move.from())) return;
  pieces.reset(move.from());
  pieces.set(move.to());
}

}  // namespace

const ChessBoard ChessBoard::kStartposBoard(kStartposFen);

bool ChessBoard::ApplyMove(Move move) {
  if (move.from() == our_king_) return ApplyKingMove(move);
  if (pawns().test(move.from())) {
    ApplyPawnMove(move);
    return true;
  }
  return ApplyPieceMove(move);
}

bool ChessBoard::ApplyKingMove(Move move) {
  castlings_.rights &= ~(Castlings::kOurKingside | Castlings::kOurQueenside);
  // An own piece on the destination can only mean castling, so e1g1 is first rewritten as e1h1,
  // where the rook stands.
  const BoardSquare to = ToRookSquareCastling(move).to();
  if (ours_.test(to)) {
    ApplyCastling(to);
    return false;
  }
  our_king_ = to;
  return OccupyDestination(move);
}

void ChessBoard::ApplyCastling(BoardSquare rook) {
  const bool kingside = rook.file() > our_king_.file();
  const BoardSquare rook_to = kingside ? kF1 : kD1;
  // Both pieces leave before either arrives: in Chess960 one may take the other's square.
  ours_.reset(our_king_);
  ours_.reset(rook);
  rooks_.reset(rook);
  our_king_ = kingside ? kG1 : kC1;
  ours_.set(our_king_);
  ours_.set(rook_to);
  rooks_.set(rook_to);
  // Castling bypasses OccupyDestination(), so an old en-passant marker has to be cleared here.
  pawns_ -= kMarkerRanks;
}

void ChessBoard::ApplyPawnMove(Move move) {
  const BoardSquare from = move.from();
  const BoardSquare to = move.to();
  // This test reads the marker, which OccupyDestination() erases, so it comes first. The victim is
  // not on the destination: e5d6 takes the pawn on d5.
  if (IsEnPassant(move)) {
    const BoardSquare victim(kRank5, to.file());
    theirs_.reset(victim);
    pawns_.reset(victim);
  }
  OccupyDestination(move);
  pawns_.reset(from);

  if (to.rank() == kRank8) {
    // A queen enters both sets. A knight enters neither, which is what makes it a knight.
    const bool queen = move.promotion() == Move::Promotion::Queen;
    if (queen || move.promotion() == Move::Promotion::Rook) rooks_.set(to);
    if (queen || move.promotion() == Move::Promotion::Bishop) bishops_.set(to);
    return;
  }
  pawns_.set(to);
  // A marker that no pawn can use would keep the position from counting as a repetition.
  if (to.rank() - from.rank() == 2 &&
      kPawnAttacks[BoardSquare(kRank3, to.file())].intersects(theirs_ & pawns_)) {
    // After e2e4 with an opposing pawn on d4 the marker goes on e1, and Mirror() takes it to e8
    // for the opponent.
    pawns_.set(BoardSquare(kRank1, to.file()));
  }
}

bool ChessBoard::ApplyPieceMove(Move move) {
  // In the other order, a rook taking a rook would vanish from rooks_, since the capture clears
  // the destination in every set.
  const bool captured = OccupyDestination(move);
  if (move.from() == BoardSquare(kRank1, castlings_.our_kingside_rook)) {
    castlings_.rights &= ~Castlings::kOurKingside;
  }
  if (move.from() == BoardSquare(kRank1, castlings_.our_queenside_rook)) {
    castlings_.rights &= ~Castlings::kOurQueenside;
  }
  CarryAlong(rooks_, move);
  CarryAlong(bishops_, move);
  return captured;
}

// Does what all moves but castling share, and leaves the set of the piece's kind to the caller.
// Returns whether a piece stood on the destination.
bool ChessBoard::OccupyDestination(Move move) {
  const BoardSquare to = move.to();
  ours_.reset(move.from());
  ours_.set(to);
  pawns_ -= kMarkerRanks;
  if (!theirs_.test(to)) return false;

  theirs_.reset(to);
  rooks_.reset(to);
  bishops_.reset(to);
  pawns_.reset(to);
  if (to == BoardSquare(kRank8, castlings_.their_kingside_rook)) {
    castlings_.rights &= ~Castlings::kTheirKingside;
  }
  if (to == BoardSquare(kRank8, castlings_.their_queenside_rook)) {
    castlings_.rights &= ~Castlings::kTheirQueenside;
  }
  return true;
}

// An own piece on the destination means the move is already king takes rook, as with a Chess960
// rook on g1, so it passes unchanged.
Move ChessBoard::ToRookSquareCastling(Move move) const {
  if (our_king_ != kE1 || ours_.test(move.to())) return move;
  if (move == Move(kE1, kG1)) return Move(kE1, kH1);
  if (move == Move(kE1, kC1)) return Move(kE1, kA1);
  return move;
}

Move ChessBoard::ToTwoSquareCastling(Move move) const {
  if (our_king_ != kE1 || !ours_.test(move.to())) return move;
  if (move == Move(kE1, kH1)) return Move(kE1, kG1);
  if (move == Move(kE1, kA1)) return Move(kE1, kC1);
  return move;
}

bool ChessBoard::HasMatingMaterial() const {
  if (!(rooks_ | pawns_).empty()) return true;
  // Rooks, queens and pawns have returned above, so three pieces are the two kings and one bishop
  // or knight.
  if (occupied().count() <= 3) return false;
  if (!knights().empty()) return true;
  // With bishops alone, both square colours must be covered, by the bishops of either side.
  // Mirroring swaps the colours, which leaves the answer the same.
  return bishops_.intersects(kLightSquares) && bishops_.intersects(~kLightSquares);
}

uint64_t ChessBoard::Hash() const {
  // Kings are in no set of a piece kind, so without their squares a king and a knight could trade
  // places unnoticed. The fields do not overlap: each king index is below 64, the rights take bits
  // 8 to 11 and the side takes bit 0.
  const uint64_t rest =
      our_king_.index() << 24 | their_king_.index() << 16 | castlings_.rights << 8 | flipped_;
  return HashCombine(
      {ours_.bits(), theirs_.bits(), rooks_.bits(), bishops_.bits(), pawns_.bits(), rest});
}

}  // namespace tyxlab
