/*
 * Turns positions into the numbers under which a table stores their values, and checks those
 * numbers against known ones. InfoOf() builds the numbering from a material and a record,
 * fill_squares() puts the squares of a board in the record's order, and encode() combines both
 * into an index. One test compares exact results, one looks for gaps among the leading pawns, and
 * the last two cover kings that touch and records that are refused.
 */
#include "syzygy/index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "syzygy/index_tables.h"
#include "syzygy/table_files.h"

namespace tyxlab::syzygy {
namespace {

// The digits that open a record place the leading group and, if both sides have pawns, the
// opposing pawns; the letters give the order of the pieces. Throws an Exception if the record does
// not fit the material.
EncInfo InfoOf(const Material& material, std::string_view record, int pawn_file = 0) {
  return init_enc_info(material, BytesOf(Record(record)), /*side=*/0, pawn_file);
}

// The real tables that tests can have stop at four pieces. These indices were worked out apart from
// this code, for the larger groups and the longer numbers of the others.
TEST(Index, NumbersPositionsOfFiveToSevenPieces) {
  // Sizes can be checked by hand: for KNNNvK, 462 placements of the two kings times 37820 ways to
  // put three knights on the other 62 squares make 17472840.
  const struct {
    const char* name;
    const char* record;
    const char* fen;
    uint64_t index;
    uint64_t size;
  } kCases[] = {
      {"KRBvKN", "1BknKR", "6k1/K7/8/8/2R5/8/4B3/3n4 w", 52768957, 114675120},
      {"KNNNvK", "0KkNNN", "8/8/N7/8/5K2/8/5N2/2kN4 b", 15242157, 17472840},
      {"KRRvKBB", "1kKbbRR", "K1b4R/8/4k3/8/4bR2/8/8/8 w", 406794344, 1546346340},
      {"KQQQQQvK", "0kKQQQQQ", "5Q2/2KQ1Q2/8/8/7Q/6k1/8/4Q3 b", 206285521, 2989602924},
      {"KQRBvKRN", "1kBQKRnr", "4R1K1/2r5/8/7k/8/5n2/8/3Q1B2 b", 239023648372, 392418260640},
      {"KPPvKP", "13pPPkK", "8/8/5K2/p4P2/1P6/8/8/k7 w", 8689389, 23738760},
      {"KPPvKPP", "30PPppKk", "6K1/8/p7/2p5/1k4P1/8/P7/8 w", 111467889, 923302800},
      {"KPPPvKPP", "12ppPPPKk", "8/8/3p4/4P3/p7/8/1Kpk1P2/8 b", 4724385282, 5610163680},
      {"KPPPPPvK", "1PPPPPkK", "8/8/1p2k3/8/p1p5/2p2K2/4p3/8 w", 814132722, 2396549792},
      {"KRRPvKNP", "35PpKRRnk", "8/5r2/3k2P1/K7/r1N5/8/6p1/8 b", 22128032271, 109489353840},
      {"KQQvKPP", "3ppQQkK", "8/2Q3kp/1Q6/8/8/8/3p4/3K4 b", 1506723646, 1686923280},
  };
  for (const auto& test : kCases) {
    const Material material(test.name);
    const ChessBoard board(test.fen);
    // The key depends on the side to move, so a difference means that the side named second in the
    // material is to move.
    const bool second_side = MaterialKey(board) != material.key;
    // The file of the leading pawn selects the numbering but is known only from the board. A first
    // InfoOf() with file 0 therefore just tells which piece leads.
    const BitBoard leading = PiecesOf(board, InfoOf(material, test.record).pieces[0], second_side);
    const EncInfo info = InfoOf(material, test.record, LeadingPawnFile(leading));
    EXPECT_EQ(info.size, test.size) << test.name;
    EXPECT_EQ(encode(fill_squares(board, second_side, info), info, material), test.index)
        << test.name;
  }
}

TEST(Index, LeadingPawnsFillTheirRangeWithoutGaps) {
  const Material material("KPPPvK");
  std::array<EncInfo, kPawnFiles> infos;
  std::array<std::vector<bool>, kPawnFiles> used;
  for (int file = 0; file < kPawnFiles; ++file) {
    infos[file] = InfoOf(material, "0PPPKk", file);
    used[file].resize(infos[file].factor[3]);
  }
  // Pawns stand on 48 squares, which gives 17296 sets of three, shared out among the leading
  // files.
  const BitBoard pawn_squares = kAllSquares - BitBoard::OfRank(kRank1) - BitBoard::OfRank(kRank8);
  for (const BoardSquare a : pawn_squares) {
    for (const BoardSquare b : pawn_squares) {
      for (const BoardSquare c : pawn_squares) {
        // Takes each set of three squares once, in ascending order.
        if (a.index() >= b.index() || b.index() >= c.index()) continue;
        const int file = LeadingPawnFile(BitBoard(a) | BitBoard(b) | BitBoard(c));
        // The kings stay on a1 and a8, where they cannot meet a pawn.
        const Squares squares = {a, b, c, BoardSquare(kRank1, kFileA), BoardSquare(kRank8, kFileA)};
        // The leading group has place 0 and so the factor 1. The remainder by the next group's
        // factor is then the number of the pawns alone.
        used[file][encode(squares, infos[file], material).value() % used[file].size()] = true;
      }
    }
  }
  for (const auto& digits : used) EXPECT_EQ(std::count(digits.begin(), digits.end(), false), 0);
}

TEST(Index, KingsThatTouchHaveNoIndex) {
  const Material material("KRRvK");
  // Both kings are in the leading group here, and on d5 and e5 they are neighbours, so encode()
  // must return nothing.
  const EncInfo info = InfoOf(material, "0KkRR");
  const ChessBoard board("RR6/8/8/3kK3/8/8/8/8 w");
  EXPECT_FALSE(encode(fill_squares(board, /*second_side_to_move=*/false, info), info, material));
}

TEST(Index, RefusesRecordsThatDoNotFitTheMaterial) {
  // Each record breaks one rule. KQvKR, for example, forms two groups, a leading three and a
  // single piece, so only the places 0 and 1 exist and a leading 2 is refused.
  const struct {
    const char* what;
    const char* name;
    const char* record;
  } kCases[] = {
      {"another piece", "KQvK", "0KRk"},
      {"no piece", "KQvK", "0K7k"},
      {"twins apart", "KQRRvK", "0KQRkR"},
      {"kings do not lead", "KRRvK", "0RRKk"},
      {"pawns do not lead", "KPvK", "0KPk"},
      {"the larger group of pawns leads", "KPPvKP", "01PPpKk"},
      {"opposing pawns not second", "KPvKP", "01PKpk"},
      {"leading group has no place", "KQvKR", "2KQkr"},
      {"opposing pawns have no place", "KPvKP", "04PpKk"},
      {"two groups in one place", "KPvKP", "11PpKk"},
  };
  for (const auto& test : kCases) {
    EXPECT_THROW(InfoOf(Material(test.name), test.record), Exception) << test.what;
  }
}

}  // namespace
}  // namespace tyxlab::syzygy
