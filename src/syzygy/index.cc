#include "syzygy/index.h"

#include <algorithm>

#include "syzygy/index_tables.h"
#include "utils/exception.h"

namespace tyxlab::syzygy {
namespace {

// Three unique leading pieces are numbered in four ranges, by how many of them stand on the
// diagonal before the first that does not. That one is below it: on one of 6 squares if it is the
// piece in the triangle, which has 4 more on the diagonal, and else on one of 28.
constexpr int kOneOnDiagonal = 6 * 63 * 62;
constexpr int kTwoOnDiagonal = kOneOnDiagonal + 4 * 28 * 62;
constexpr int kThreeOnDiagonal = kTwoOnDiagonal + 4 * 7 * 28;
constexpr int kPieceTriples = kThreeOnDiagonal + 4 * 7 * 6;

constexpr int kFirstPawnSquare = BoardSquare(kRank2, kFileA).index();

// Reflects in a1-h8, where kTransposeTransform alone reflects in a8-h1.
constexpr int kFlipDiagonalTransform =
    kFlipFilesTransform | kFlipRanksTransform | kTransposeTransform;

int LeadingGroupLength(const Material& material) {
  if (material.has_pawns()) return material.pawns[0];
  return material.kk_enc ? 2 : 3;
}

uint64_t LeadingGroupPlacements(const Material& material, int pawn_file) {
  if (material.has_pawns()) return PawnFactorFile(material.pawns[0] - 1, pawn_file);
  return material.kk_enc ? kKingPairs : kPieceTriples;
}

// Whether the list holds exactly the material, equal pieces together and the leading group first.
bool IsValidPieceList(std::span<const uint8_t> pieces, const Material& material) {
  PieceCounts counts{};
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (counts[pieces[i]]++ > 0 && pieces[i] != pieces[i - 1]) return false;
  }
  if (counts != material.counts) return false;
  if (material.kk_enc) return TypeOf(pieces[0]) == kKing && TypeOf(pieces[1]) == kKing;
  if (!material.has_pawns()) return true;
  if (TypeOf(pieces[0]) != kPawn || counts[pieces[0]] != material.pawns[0]) return false;
  return !material.has_opposing_pawns() || TypeOf(pieces[material.pawns[0]]) == kPawn;
}

void SetGroupLengths(const Material& material, EncInfo* info) {
  info->norm[0] = LeadingGroupLength(material);
  for (int start = info->norm[0]; start < material.num; start += info->norm[start]) {
    const auto group = info->pieces.begin() + start;
    info->norm[start] = std::count(group, info->pieces.end(), *group);
  }
}

// The digits of the leading group and of the opposing pawns have the given places, counted from
// the least significant. The other groups fill the remaining places in the order of the list.
void SetFactors(const Material& material, int pawn_file, int leading_place,
                std::optional<int> pawns_place, EncInfo* info) {
  const int leading = info->norm[0];
  int next = leading + material.pawns[1];
  info->size = 1;
  const auto add_digit = [info](int start, uint64_t radix) {
    info->factor[start] = info->size;
    info->size *= radix;
  };
  for (int place = 0; next < material.num || place == leading_place || place == pawns_place;
       ++place) {
    if (place == leading_place) {
      add_digit(0, LeadingGroupPlacements(material, pawn_file));
    } else if (place == pawns_place) {
      add_digit(leading, Binomial[material.pawns[1]][kPawnSquares - leading]);
    } else {
      add_digit(next, Binomial[info->norm[next]][kSquareCount - next]);
      next += info->norm[next];
    }
  }
  if (info->factor[0] == 0 || (pawns_place && info->factor[leading] == 0)) {
    throw Exception("Tablebase file has an impossible order of piece groups.");
  }
}

void Reflect(int transform, Squares* squares) {
  for (BoardSquare& square : *squares) square = square.Transformed(transform);
}

// Brings the first piece into the triangle, and the first of the leading group that is off the
// diagonal below it.
void NormalizePieces(int leading, Squares* squares) {
  if (squares->front().file() > kFileD) Reflect(kFlipFilesTransform, squares);
  if (squares->front().rank() > kRank4) Reflect(kFlipRanksTransform, squares);
  const auto end = squares->begin() + leading;
  const auto off = std::find_if_not(squares->begin(), end, IsOnDiagonal);
  if (off != end && !IsBelowDiagonal(*off)) Reflect(kFlipDiagonalTransform, squares);
}

// Brings the leading pawn to the front of the list and onto files a to d.
void NormalizePawns(int leading, Squares* squares) {
  const auto by_flap = [](BoardSquare a, BoardSquare b) { return kFlap[a] < kFlap[b]; };
  const auto first = squares->begin();
  std::iter_swap(first, std::min_element(first, first + leading, by_flap));
  if (squares->front().file() > kFileD) Reflect(kFlipFilesTransform, squares);
}

// Numbers a set among all sets of its size. Members are counted from `lowest`, skipping `taken`.
uint64_t EncodeSet(BitBoard members, BitBoard taken = {}, int lowest = 0) {
  uint64_t digit = 0;
  int k = 0;
  for (const BoardSquare member : members) {
    const BitBoard below(BitBoard(member).bits() - 1);
    digit += Binomial[++k][member.index() - (taken & below).count() - lowest];
  }
  return digit;
}

BitBoard GroupAt(int start, const Squares& squares, const EncInfo& info) {
  BitBoard group;
  for (int i = start; i < start + info.norm[start]; ++i) group.set(squares[i]);
  return group;
}

int EncodeTriple(BoardSquare a, BoardSquare b, BoardSquare c) {
  const int b_skips = b.index() > a.index();
  const int c_skips = (c.index() > a.index()) + (c.index() > b.index());
  const int c_anywhere = c.index() - c_skips;
  if (!IsOnDiagonal(a)) return (kTriangle[a] * 63 + b.index() - b_skips) * 62 + c_anywhere;
  if (!IsOnDiagonal(b)) return kOneOnDiagonal + (a.rank() * 28 + kLower[b]) * 62 + c_anywhere;
  const int pair = a.rank() * 7 + b.rank() - b_skips;
  if (!IsOnDiagonal(c)) return kTwoOnDiagonal + pair * 28 + kLower[c];
  return kThreeOnDiagonal + pair * 6 + c.rank() - c_skips;
}

uint64_t EncodeLeadingPawns(const Squares& squares, int count) {
  BitBoard fellows;
  for (int i = 1; i < count; ++i) fellows.set(BoardSquare(kPawnTwist[squares[i]]));
  return PawnIdx[count - 1][kFlap[squares[0]]] + EncodeSet(fellows);
}

// Reflects the squares into their canonical form and returns the leading group's digit.
std::optional<uint64_t> EncodeLeadingGroup(const Material& material, Squares* squares) {
  const int length = LeadingGroupLength(material);
  const Squares& s = *squares;
  if (material.has_pawns()) {
    NormalizePawns(length, squares);
    return EncodeLeadingPawns(s, length);
  }
  NormalizePieces(length, squares);
  if (!material.kk_enc) return EncodeTriple(s[0], s[1], s[2]);
  const int kings = kKKIdx[kTriangle[s[0]]][s[1].index()];
  if (kings < 0) return std::nullopt;
  return kings;
}

size_t OrderBytes(const Material& material) { return material.has_opposing_pawns() ? 2 : 1; }

}  // namespace

size_t EncodingRecordSize(const Material& material) { return OrderBytes(material) + material.num; }

EncInfo init_enc_info(const Material& material, std::span<const uint8_t> record, int side,
                      int pawn_file) {
  const auto nibble = [&](size_t i) { return (record[i] >> (4 * side)) & 0xf; };
  EncInfo info;
  for (int i = 0; i < material.num; ++i) info.pieces[i] = nibble(OrderBytes(material) + i);
  if (!IsValidPieceList(std::span(info.pieces).first(material.num), material)) {
    throw Exception("Tablebase file lists other pieces than its name.");
  }
  SetGroupLengths(material, &info);
  std::optional<int> pawns_place;
  if (material.has_opposing_pawns()) pawns_place = nibble(1);
  SetFactors(material, pawn_file, nibble(0), pawns_place, &info);
  return info;
}

int LeadingPawnFile(BitBoard pawns) {
  int file = kPawnFiles - 1;
  for (const BoardSquare square : pawns) file = std::min(file, FilesFromEdge(square));
  return file;
}

Squares fill_squares(const ChessBoard& board, bool second_side_to_move, const EncInfo& info) {
  Squares squares{};
  for (int i = 0; i < kMaxPieces && info.pieces[i] != 0;) {
    for (const BoardSquare square : PiecesOf(board, info.pieces[i], second_side_to_move)) {
      squares[i++] = square;
    }
  }
  // The board is seen from the side to move, and the table from its first side.
  if (second_side_to_move) Reflect(kFlipRanksTransform, &squares);
  return squares;
}

std::optional<uint64_t> encode(Squares squares, const EncInfo& info, const Material& material) {
  const std::optional<uint64_t> leading = EncodeLeadingGroup(material, &squares);
  if (!leading) return std::nullopt;
  uint64_t index = *leading * info.factor[0];
  BitBoard taken = GroupAt(0, squares, info);
  for (int start = info.norm[0]; start < material.num; start += info.norm[start]) {
    const BitBoard group = GroupAt(start, squares, info);
    const int lowest = TypeOf(info.pieces[start]) == kPawn ? kFirstPawnSquare : 0;
    index += EncodeSet(group, taken, lowest) * info.factor[start];
    taken |= group;
  }
  return index;
}

}  // namespace tyxlab::syzygy
