// Attack tests and move generation of ChessBoard.

#include <algorithm>

#include "chess/attacks.h"
#include "chess/board.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// The other squares of the rank, file or diagonal that two squares share.
BitBoard RestOfLine(BoardSquare a, BoardSquare b) {
  // On the kind of ray that joins the squares, only the shared line is common to both; the lines
  // that cross it at `a` and `b` are parallel and never meet.
  const auto& rays = kRookAttacks[a].test(b) ? kRookAttacks : kBishopAttacks;
  return rays[a] & rays[b];
}

// The squares whose index is from that of `low` to that of `high`, both included.
BitBoard IndexRange(int low, int high) {
  // From 2 to 4 this is 32 - 4 = 28, which is bits 2 to 4. For a `high` of 63 the first shift
  // gives 0 and the unsigned subtraction wraps, which still sets each bit from `low` up.
  return BitBoard((uint64_t{2} << high) - (uint64_t{1} << low));
}

// The squares between two that share a rank, file or diagonal.
BitBoard Between(BoardSquare a, BoardSquare b) {
  return RestOfLine(a, b) &
         IndexRange(std::min(a.index(), b.index()), std::max(a.index(), b.index()));
}

}  // namespace

// Lists moves by ascending origin. To list only legal ones it narrows each piece's destinations
// beforehand; just castling and en passant, which move two pieces, have to be tried out.
template <bool kLegalOnly>
class ChessBoard::MoveGenerator {
 public:
  MoveGenerator(const ChessBoard& board, GeneratedMoves& moves)
      : board_(board),
        occupied_(board.occupied()),
        info_(kLegalOnly ? board.GenerateKingAttackInfo() : KingAttackInfo()),
        moves_(moves) {}

  void AddAllMoves() {
    const BitBoard pawns = board_.pawns();
    for (const BoardSquare from : board_.ours_) {
      if (from == board_.our_king_) {
        AddKingMoves(from);
        continue;
      }
      const BitBoard allowed = board_.SafeDestinations(from, info_) - board_.ours_;
      if (pawns.test(from)) {
        AddPawnMoves(from, allowed);
      } else {
        AddPieceMoves(from, allowed);
      }
    }
  }

 private:
  // Steps onto attacked squares are left out of the pseudolegal list too, but there the king
  // counts as a blocker: on e4, with a rook checking from e8, e3 stays in that list and not in the
  // legal one.
  void AddKingMoves(BoardSquare king) {
    // The king does not shelter the square behind it from a piece that gives check.
    const BitBoard blockers = kLegalOnly ? occupied_ - BitBoard(king) : occupied_;
    for (const BoardSquare to : kKingAttacks[king] - board_.ours_) {
      if (!board_.IsUnderAttack(to, blockers)) moves_.push_back(Move(king, to));
    }
    const Castlings& castlings = board_.castlings_;
    if (castlings.we_can_castle_queenside()) {
      AddCastling(king.file(), kFileC, castlings.our_queenside_rook, kFileD);
    }
    if (castlings.we_can_castle_kingside()) {
      AddCastling(king.file(), kFileG, castlings.our_kingside_rook, kFileF);
    }
  }

  // The arguments are files, which on the first rank are also square indices.
  void AddCastling(int king, int king_to, int rook, int rook_to) {
    // Everything from the leftmost to the rightmost of the four files must be empty but for the
    // king and this rook. For king e1 and rook a1 that is files 0 to 4, so b1 counts although the
    // king never crosses it.
    const auto [left, right] = std::minmax({king, king_to, rook, rook_to});
    const Move move(BoardSquare{king}, BoardSquare{rook});
    const BitBoard others = occupied_ - BitBoard(move.from()) - BitBoard(move.to());
    if (others.intersects(IndexRange(left, right))) return;

    // The king's destination can be judged only after the rook has moved.
    if (board_.IsUnderCheck()) return;
    for (int file = std::min(king, king_to) + 1; file < std::max(king, king_to); ++file) {
      if (board_.IsUnderAttack(BoardSquare(kRank1, file))) return;
    }
    AddAfterTrial(move);
  }

  void AddPawnMoves(BoardSquare from, BitBoard allowed) {
    const BoardSquare ahead(from.index() + 8);
    if (!occupied_.test(ahead)) {
      if (allowed.test(ahead)) AddPawnMove(from, ahead);
      const BoardSquare two_ahead(kRank4, from.file());
      // Tested apart from the single step, since a double step can block a check that the single
      // one does not.
      if (from.rank() == kRank2 && (allowed - occupied_).test(two_ahead)) {
        moves_.push_back(Move(from, two_ahead));
      }
    }

    const BitBoard diagonals = kPawnCaptureTargets[from];
    const BitBoard captures = diagonals & board_.theirs_ & allowed;
    // Two ranks below a marker is the square that their pawn has passed.
    const BitBoard en_passant = diagonals & BitBoard(board_.en_passant().bits() >> 16);
    // En passant skips the `allowed` mask, since the captured pawn is not on the target square and
    // two pawns leave their squares at once; in the legal list a trial decides. A marker on e8,
    // index 60, gives the target e6, index 44.
    for (const BoardSquare to : captures | en_passant) {
      if (en_passant.test(to)) {
        AddAfterTrial(Move(from, to));
      } else {
        AddPawnMove(from, to);
      }
    }
  }

  void AddPawnMove(BoardSquare from, BoardSquare to) {
    using Promotion = Move::Promotion;
    if (to.rank() != kRank8) return moves_.push_back(Move(from, to));
    for (const Promotion promotion :
         {Promotion::Queen, Promotion::Rook, Promotion::Bishop, Promotion::Knight}) {
      moves_.push_back(Move(from, to, promotion));
    }
  }

  void AddPieceMoves(BoardSquare from, BitBoard allowed) {
    const bool straight = board_.rooks_.test(from);
    const bool diagonal = board_.bishops_.test(from);
    if (straight) AddMoves(from, RookAttacks(from, occupied_) & allowed);
    if (diagonal) AddMoves(from, BishopAttacks(from, occupied_) & allowed);
    if (!straight && !diagonal) AddMoves(from, kKnightAttacks[from] & allowed);
  }

  void AddMoves(BoardSquare from, BitBoard destinations) {
    for (const BoardSquare to : destinations) moves_.push_back(Move(from, to));
  }

  void AddAfterTrial(Move move) {
    if (!kLegalOnly || board_.IsLegalMove(move, info_)) moves_.push_back(move);
  }

  // Unlike kPawnAttacks, this reaches the last rank.
  static constexpr auto kPawnCaptureTargets = TabulateRays(kPawnCaptures, kAllSquares);

  const ChessBoard& board_;
  const BitBoard occupied_;
  const KingAttackInfo info_;
  GeneratedMoves& moves_;
};

GeneratedMoves ChessBoard::GenerateLegalMoves() const {
  GeneratedMoves moves;
  MoveGenerator<true>(*this, moves).AddAllMoves();
  return moves;
}

GeneratedMoves ChessBoard::GeneratePseudolegalMoves() const {
  GeneratedMoves moves;
  MoveGenerator<false>(*this, moves).AddAllMoves();
  return moves;
}

// Sliders are found as if the board were empty, and the pieces between each one and the king then
// decide its role. None means check: a rook on e8 against a king on e1 puts e2 to e8 in the mask,
// where a move blocks or captures. A single piece of ours is pinned, and two or more pieces shield
// the king.
KingAttackInfo ChessBoard::GenerateKingAttackInfo() const {
  KingAttackInfo info;
  BitBoard checkers =
      theirs_ & ((kPawnAttacks[our_king_] & pawns_) | (kKnightAttacks[our_king_] & knights()));
  const BitBoard sliders_in_line =
      theirs_ & ((kRookAttacks[our_king_] & rooks_) | (kBishopAttacks[our_king_] & bishops_));
  for (const BoardSquare slider : sliders_in_line) {
    const BitBoard between = Between(our_king_, slider);
    const BitBoard blockers = between & occupied();
    if (blockers.empty()) {
      checkers.set(slider);
      info.check_mask |= between;
    } else if (blockers.count() == 1) {
      info.pinned_pieces |= blockers & ours_;
    }
  }
  info.check_mask |= checkers;
  info.double_check = checkers.count() > 1;
  return info;
}

BitBoard ChessBoard::SafeDestinations(BoardSquare from, const KingAttackInfo& info) const {
  const bool pinned = info.pinned_pieces.test(from);
  // A pinned piece cannot answer a check, since it would have to leave its line, and against two
  // checkers only the king can move. An empty mask means no check.
  if (!info.check_mask.empty()) return pinned || info.double_check ? BitBoard() : info.check_mask;
  return pinned ? RestOfLine(our_king_, from) : kAllSquares;
}

// Expects a pseudolegal move and the info of this same board: the only question answered is
// whether our king would be left in check. King moves, castling included, and en passant are
// played on a copy, as the masks do not cover them.
bool ChessBoard::IsLegalMove(Move move, const KingAttackInfo& info) const {
  if (move.from() != our_king_ && !IsEnPassant(move)) {
    return SafeDestinations(move.from(), info).test(move.to());
  }
  ChessBoard trial = *this;
  trial.ApplyMove(move);
  return !trial.IsUnderCheck();
}

bool ChessBoard::IsUnderAttack(BoardSquare square) const {
  return IsUnderAttack(square, occupied());
}

// Looks outwards from `square` with each kind of attack and keeps the pieces that are theirs.
// Their king's own square counts as attacked, so our king is not offered a step onto it.
// `blockers` is separate so that a caller can lift a piece off the board.
bool ChessBoard::IsUnderAttack(BoardSquare square, BitBoard blockers) const {
  const BitBoard attackers = ((kKingAttacks[square] | BitBoard(square)) & BitBoard(their_king_)) |
                             (RookAttacks(square, blockers) & rooks_) |
                             (BishopAttacks(square, blockers) & bishops_) |
                             (kPawnAttacks[square] & pawns_) | (kKnightAttacks[square] & knights());
  return attackers.intersects(theirs_);
}

// Sees the board from the opponent's side: true when the side that is not to move stands in check.
bool ChessBoard::CanCaptureKing() const {
  ChessBoard their_view = *this;
  their_view.Mirror();
  return their_view.IsUnderCheck();
}

std::optional<Move> ChessBoard::FindLegalMove(Move move) const {
  // The generator lists castling as king onto rook, so e1g1 has to become e1h1 before the
  // comparison; the caller gets that form back.
  move = ToRookSquareCastling(move);
  if (!GenerateLegalMoves().contains(move)) return std::nullopt;
  return move;
}

Move ChessBoard::ParseLegalMove(std::string_view text) const {
  const std::optional<Move> move = FindLegalMove(Move(text, flipped_));
  if (!move) throw Exception(StrCat("Bad move: ", text));
  return *move;
}

}  // namespace tyxlab
