#include "neural/encoder.h"

#include <algorithm>
#include <span>

#include "neural/planes.h"

namespace tyxlab {
namespace {

uint64_t AllSquaresIf(bool condition) { return condition ? kAllSquares.bits() : 0; }

uint64_t SquareIf(bool condition, int rank, int file) {
  return condition ? BitBoard(BoardSquare(rank, file)).bits() : 0;
}

void EncodeCastling(InputFormat format, const ChessBoard::Castlings& castlings,
                    InputPlanes& planes) {
  if (format == InputFormat::INPUT_CLASSICAL_112_PLANE) {
    planes[kQueensidePlane].mask = AllSquaresIf(castlings.we_can_castle_queenside());
    planes[kKingsidePlane].mask = AllSquaresIf(castlings.we_can_castle_kingside());
    planes[kTheirQueensidePlane].mask = AllSquaresIf(castlings.they_can_castle_queenside());
    planes[kTheirKingsidePlane].mask = AllSquaresIf(castlings.they_can_castle_kingside());
    return;
  }
  planes[kQueensidePlane].mask =
      SquareIf(castlings.we_can_castle_queenside(), kRank1, castlings.our_queenside_rook) |
      SquareIf(castlings.they_can_castle_queenside(), kRank8, castlings.their_queenside_rook);
  planes[kKingsidePlane].mask =
      SquareIf(castlings.we_can_castle_kingside(), kRank1, castlings.our_kingside_rook) |
      SquareIf(castlings.they_can_castle_kingside(), kRank8, castlings.their_kingside_rook);
}

void EncodeGameState(InputFormat format, const Position& position, InputPlanes& planes) {
  const uint64_t black_to_move = AllSquaresIf(position.IsBlackToMove());
  if (IsCanonicalFormat(format)) {
    planes[kEnPassantPlane].mask = position.GetBoard().en_passant().bits();
  } else {
    planes[kBlackToMovePlane].mask = black_to_move;
  }
  const float plies = static_cast<float>(position.GetRule50Ply());
  planes[kRule50Plane] = {kAllSquares.bits(),
                          IsHectopliesFormat(format) ? plies / kPliesPerHectoply : plies};
  if (IsArmageddonFormat(format)) planes[kArmageddonPlane].mask = black_to_move;
  planes[kBoardPlane].mask = kAllSquares.bits();
}

void EncodeSlot(const ChessBoard& board, bool is_repetition, std::span<InputPlane> slot) {
  const auto encode = [&](PiecePlane kind, BitBoard pieces) {
    slot[kOurPlanes + kind].mask = (pieces & board.ours()).bits();
    slot[kTheirPlanes + kind].mask = (pieces & board.theirs()).bits();
  };
  encode(kPawnPlane, board.pawns());
  encode(kKnightPlane, board.knights());
  encode(kBishopPlane, board.bishops());
  encode(kRookPlane, board.rooks());
  encode(kQueenPlane, board.queens());
  encode(kKingPlane, board.kings());
  slot[kRepetitionPlane].mask = AllSquaresIf(is_repetition);
}

// An en-passant marker tells the one move that is known to have come before a game's first
// position.
void TakeBackDoubleStep(BoardSquare marker, std::span<InputPlane> slot) {
  const bool ours = marker.rank() == kRank1;
  InputPlane& plane = slot[(ours ? kOurPlanes : kTheirPlanes) + kPawnPlane];
  BitBoard pawns(plane.mask);
  pawns.set(BoardSquare(ours ? kRank2 : kRank7, marker.file()));
  pawns.reset(BoardSquare(ours ? kRank4 : kRank5, marker.file()));
  plane.mask = pawns.bits();
}

// Whether to make up the position that lies so many plies before the game's first.
bool FillsIn(FillEmptyHistory fill, const ChessBoard& first_board, int plies_before) {
  switch (fill) {
    case FillEmptyHistory::NO:
      return plies_before == 1 && !first_board.en_passant().empty();
    case FillEmptyHistory::FEN_ONLY:
      return first_board != ChessBoard::kStartposBoard;
    case FillEmptyHistory::ALWAYS:
      break;
  }
  return true;
}

// Whether an earlier board has rights that are gone, so that it can never be repeated.
bool HasLostRights(const ChessBoard& earlier, const ChessBoard& current) {
  return earlier.castlings().rights != current.castlings().rights || !earlier.en_passant().empty();
}

// Walks back through the game, filling a slot for each position shown. A negative index stands for
// a position made up from the first one. Returns the number of slots filled.
int EncodeHistory(InputFormat format, const PositionHistory& history, int max_slots,
                  FillEmptyHistory fill, std::span<InputPlane> planes) {
  const bool canonical = IsCanonicalFormat(format);
  const int last = history.GetLength() - 1;
  int slots = 0;
  for (int index = last; slots < max_slots; --index) {
    const int known_index = std::max(index, 0);
    const Position& position = history.GetPositionAt(known_index);
    const bool same_mover = (last - known_index) % 2 == 0;
    const ChessBoard& board = same_mover ? position.GetBoard() : position.GetThemBoard();
    if (canonical && index < last && HasLostRights(board, history.Last().GetBoard())) break;
    if (index < 0 && !FillsIn(fill, position.GetBoard(), -index)) break;

    const bool is_repetition = position.GetRepetitions() > 0;
    if (!IsV2Format(format) || index == last || is_repetition) {
      const auto slot = planes.subspan(slots++ * kPlanesPerSlot, kPlanesPerSlot);
      EncodeSlot(board, is_repetition, slot);
      if (index < 0 && !board.en_passant().empty()) {
        TakeBackDoubleStep(board.en_passant().lowest(), slot);
      }
    } else if (index <= 0) {
      break;
    }
    // Nothing from before a capture or a pawn move can come back.
    if (canonical && position.GetRule50Ply() == 0) break;
  }
  return slots;
}

void TransformPlane(int transform, InputPlane& plane) {
  plane.mask = BitBoard(plane.mask).Transformed(transform).bits();
}

// With our king on the a8-h1 diagonal, the first kind of piece that is not symmetric about it
// decides: the orientation with the smaller number wins.
bool PrefersTransposed(const ChessBoard& board, int flips) {
  for (const BitBoard pieces : {board.occupied(), board.ours(), board.kings(), board.queens(),
                                board.rooks(), board.knights(), board.bishops()}) {
    const BitBoard flipped = pieces.Transformed(flips);
    const BitBoard transposed = flipped.Transformed(kTransposeTransform);
    if (transposed != flipped) return transposed.bits() < flipped.bits();
  }
  return false;
}

}  // namespace

int ChooseTransform(const ChessBoard& board) {
  // Castling rules out every symmetry, and pawns all but the one between left and right.
  if (!board.castlings().no_rights()) return 0;
  int flips = board.our_king().file() <= kFileD ? kFlipFilesTransform : 0;
  if (!board.pawns().empty()) return flips;
  if (board.our_king().rank() >= kRank5) flips |= kFlipRanksTransform;

  const BoardSquare king = board.our_king().Transformed(flips);
  const int beyond_diagonal = king.rank() - (kFileH - king.file());
  const bool transpose =
      beyond_diagonal == 0 ? PrefersTransposed(board, flips) : beyond_diagonal > 0;
  return transpose ? flips | kTransposeTransform : flips;
}

InputPlanes EncodePositionForNN(InputFormat format, const PositionHistory& history,
                                int history_length, FillEmptyHistory fill, int* transform_out) {
  CheckInputFormat(format);
  const ChessBoard& board = history.Last().GetBoard();
  InputPlanes planes(kInputPlanes);
  EncodeCastling(format, board.castlings(), planes);
  EncodeGameState(format, history.Last(), planes);
  const int slots =
      EncodeHistory(format, history, std::min(history_length, kMoveHistory), fill, planes);

  const int transform = TransformForFormat(format, board);
  if (transform != 0) {
    // The castling planes are empty, or there would be no transform.
    for (int i = 0; i < slots * kPlanesPerSlot; ++i) TransformPlane(transform, planes[i]);
    TransformPlane(transform, planes[kEnPassantPlane]);
  }
  if (transform_out) *transform_out = transform;
  return planes;
}

}  // namespace tyxlab
