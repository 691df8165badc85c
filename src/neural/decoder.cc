/*
 * Rebuilds a FEN string from planes that show the board as the side to move sees it. PlanesToFen
 * settles first who moves, because castling rights and pieces are read as ours and theirs and must
 * be turned back for Black. The pieces come from the newest slot; FindDoubleStep also compares it
 * with the slot before.
 */
#include "neural/decoder.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "chess/board.h"
#include "neural/planes.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using Castlings = ChessBoard::Castlings;

// The classical format has a plane for each right, and the rook files keep their defaults.
// Otherwise both sides share a plane that marks the rook: h1 in the kingside plane gives
// kOurKingside and the h-file, h8 gives kTheirKingside.
Castlings DecodeCastling(const InputPlanes& planes, InputFormat format) {
  Castlings castlings;
  if (format == InputFormat::INPUT_CLASSICAL_112_PLANE) {
    if (planes[kQueensidePlane].mask) castlings.rights |= Castlings::kOurQueenside;
    if (planes[kKingsidePlane].mask) castlings.rights |= Castlings::kOurKingside;
    if (planes[kTheirQueensidePlane].mask) castlings.rights |= Castlings::kTheirQueenside;
    if (planes[kTheirKingsidePlane].mask) castlings.rights |= Castlings::kTheirKingside;
    return castlings;
  }
  const auto find_rook = [&](int plane, int rank, uint8_t right, uint8_t& file) {
    const BitBoard rooks = BitBoard(planes[plane].mask) & BitBoard::OfRank(rank);
    if (rooks.empty()) return;
    castlings.rights |= right;
    file = static_cast<uint8_t>(rooks.lowest().file());
  };
  find_rook(kQueensidePlane, kRank1, Castlings::kOurQueenside, castlings.our_queenside_rook);
  find_rook(kQueensidePlane, kRank8, Castlings::kTheirQueenside, castlings.their_queenside_rook);
  find_rook(kKingsidePlane, kRank1, Castlings::kOurKingside, castlings.our_kingside_rook);
  find_rook(kKingsidePlane, kRank8, Castlings::kTheirKingside, castlings.their_kingside_rook);
  return castlings;
}

std::string DecodePlacement(const InputPlanes& planes, bool black_to_move) {
  // The letters follow the order of the planes, ours first, so the lower-case ones lead when Black
  // is to move.
  const std::string_view plane_letters = black_to_move ? "pnbrqkPNBRQK" : "PNBRQKpnbrqk";
  std::array<char, kSquareCount> letters{};
  for (size_t plane = 0; plane < plane_letters.size(); ++plane) {
    for (const BoardSquare square : BitBoard(planes[plane].mask)) {
      letters[(black_to_move ? square.Mirrored() : square).index()] = plane_letters[plane];
    }
  }
  return FenPlacement(letters);
}

// The file of the double step that leads from the previous position to the current one.
std::optional<int> FindDoubleStep(const InputPlanes& planes) {
  const BitBoard after(planes[kTheirPlanes + kPawnPlane].mask);
  const BitBoard before(planes[kPlanesPerSlot + kTheirPlanes + kPawnPlane].mask);
  // A step from e7 to e5 leaves just e7 in one difference and e5 in the other. An empty earlier
  // slot or a promotion fails these counts; a single step or a capture fails the next test.
  if ((before - after).count() != 1 || (after - before).count() != 1) return std::nullopt;
  const BoardSquare from = (before - after).lowest();
  const BoardSquare to = (after - before).lowest();
  if (from.file() != to.file() || std::abs(from.rank() - to.rank()) != 2) return std::nullopt;
  return to.file();
}

std::optional<int> DecodeEnPassantFile(const InputPlanes& planes, InputFormat format) {
  // A double step resets the fifty-move counter, where the encoder ends the history of canonical
  // formats. With no earlier slot to compare, a marker on the eighth rank tells the file.
  if (!IsCanonicalFormat(format)) return FindDoubleStep(planes);
  const BitBoard markers = BitBoard(planes[kEnPassantPlane].mask) & BitBoard::OfRank(kRank8);
  if (markers.empty()) return std::nullopt;
  return markers.lowest().file();
}

}  // namespace

std::string PlanesToFen(const InputPlanes& planes, InputFormat format) {
  CheckInputFormat(format);
  const bool black_to_move = !IsCanonicalFormat(format) && planes[kBlackToMovePlane].mask != 0;

  Castlings castlings = DecodeCastling(planes, format);
  if (black_to_move) castlings.Mirror();

  std::string en_passant = "-";
  if (const std::optional<int> file = DecodeEnPassantFile(planes, format)) {
    // This is the square that the pawn passed over: e6 after e7-e5, with White to move, and e3
    // after e2-e4.
    en_passant = BoardSquare(black_to_move ? kRank3 : kRank6, *file).as_string();
  }

  const float unit = IsHectopliesFormat(format) ? kPliesPerHectoply : 1.0f;
  const auto rule50 = static_cast<int64_t>(planes[kRule50Plane].value * unit);

  return StrCat(DecodePlacement(planes, black_to_move), black_to_move ? " b " : " w ",
                castlings.as_string(), ' ', en_passant, ' ', rule50, ' ', rule50);
}

}  // namespace tyxlab
