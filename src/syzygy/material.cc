#include "syzygy/material.h"

#include <algorithm>
#include <random>
#include <utility>

namespace tyxlab::syzygy {
namespace {

// A key is the sum of one entry of each row, by piece code and count. An absent piece adds nothing.
const auto MaterialHash = [] {
  std::mt19937 generator(123523465);
  std::uniform_int_distribution<uint64_t> draw;
  std::array<std::array<uint64_t, kSquareCount>, 2 * kSecondSide> table{};
  for (auto& row : table) {
    std::generate(row.begin() + 1, row.end(), [&] { return draw(generator); });
  }
  return table;
}();

// The pieces of one side but its king, strongest first.
using Army = std::vector<int>;

// All armies that fit into a table, the smaller ones first.
std::vector<Army> AllArmies() {
  std::vector<Army> armies(1);
  for (size_t i = 0; armies[i].size() < kMaxPieces - 2; ++i) {
    for (int type = armies[i].empty() ? kQueen : armies[i].back(); type >= kPawn; --type) {
      armies.push_back(armies[i]);
      armies.back().push_back(type);
    }
  }
  return armies;
}

std::string NameOf(const Army& army) {
  std::string name(1, kPieceToChar[kKing]);
  for (const int type : army) name += kPieceToChar[type];
  return name;
}

BitBoard PiecesOfType(const ChessBoard& board, int type) {
  switch (type) {
    case kPawn:
      return board.pawns();
    case kKnight:
      return board.knights();
    case kBishop:
      return board.bishops();
    case kRook:
      return board.rooks();
    case kQueen:
      return board.queens();
    default:
      return board.kings();
  }
}

}  // namespace

Material::Material(std::string_view name) {
  int side = 0;
  for (const char letter : name) {
    if (letter == 'v') {
      side = kSecondSide;
    } else {
      ++counts[side + kPieceToChar.find(letter)];
      ++num;
    }
  }
  for (size_t code = 0; code < counts.size(); ++code) {
    key += MaterialHash[code][counts[code]];
    mirrored_key += MaterialHash[code][counts[code ^ kSecondSide]];
  }
  pawns = {counts[kPawn], counts[kPawn + kSecondSide]};
  if (pawns[1] > 0 && (pawns[0] == 0 || pawns[0] > pawns[1])) std::swap(pawns[0], pawns[1]);
  kk_enc = !has_pawns() && std::count(counts.begin(), counts.end(), 1) == 2;
}

std::vector<std::string> AllTableNames() {
  // A name starts with the larger army or, of two of one size, with the stronger.
  const auto may_come_first = [](const Army& a, const Army& b) {
    return a.size() != b.size() ? a.size() > b.size() : a >= b;
  };
  const std::vector<Army> armies = AllArmies();
  std::vector<std::string> names;
  for (const Army& first : armies) {
    for (const Army& second : armies) {
      const size_t pieces = 2 + first.size() + second.size();
      if (pieces > 2 && pieces <= kMaxPieces && may_come_first(first, second)) {
        names.push_back(NameOf(first) + 'v' + NameOf(second));
      }
    }
  }
  return names;
}

uint64_t MaterialKey(const ChessBoard& board) {
  uint64_t key = 0;
  for (int type = kPawn; type <= kKing; ++type) {
    const BitBoard pieces = PiecesOfType(board, type);
    key += MaterialHash[type][(pieces & board.ours()).count()];
    key += MaterialHash[type + kSecondSide][(pieces & board.theirs()).count()];
  }
  return key;
}

BitBoard PiecesOf(const ChessBoard& board, int code, bool second_side_to_move) {
  const bool is_ours = (code >= kSecondSide) == second_side_to_move;
  return PiecesOfType(board, TypeOf(code)) & (is_ours ? board.ours() : board.theirs());
}

}  // namespace tyxlab::syzygy
