/*
 * Checks the list of table names and the keys by which a board finds its table, including which
 * side each key puts first.
 */
#include "syzygy/material.h"

#include <gmock/gmock.h>

#include <set>

namespace tyxlab::syzygy {
namespace {

using testing::ElementsAre;

// Both keys of each name go into one set, so a name that repeated another with its sides swapped
// would fail to insert.
TEST(Material, EveryCombinationHasOneNameAndItsOwnKeys) {
  std::array<int, kMaxPieces + 1> tables_by_pieces{};
  std::set<uint64_t> keys;
  const std::vector<std::string> names = AllTableNames();
  for (const std::string& name : names) {
    const Material material(name);
    ++tables_by_pieces[material.num];
    EXPECT_TRUE(keys.insert(material.key).second) << name;
    EXPECT_EQ(keys.insert(material.mirrored_key).second, !material.symmetric()) << name;
  }
  // Three pieces give 5 tables, one for each piece that can join the two kings.
  EXPECT_THAT(tables_by_pieces, ElementsAre(0, 0, 0, 5, 30, 110, 365, 1001));
  EXPECT_THAT(names, testing::IsSupersetOf(
                         {"KBvKN", "KPPvKQ", "KQPvKRR", "KRNvKRP", "KPPPvKQQ", "KQRBNPvK"}));
}

TEST(Material, KeyOfBoardTellsWhichSideIsToMove) {
  const Material material("KRPvKNP");
  // An en passant square leaves the key alone, and swapping both the colours and the side to move
  // restores it.
  EXPECT_EQ(MaterialKey(ChessBoard("4k1n1/8/8/3pP3/8/8/8/R3K3 w - d6")), material.key);
  EXPECT_EQ(MaterialKey(ChessBoard("4k1n1/8/8/3pP3/8/8/8/R3K3 b")), material.mirrored_key);
  EXPECT_EQ(MaterialKey(ChessBoard("r3k3/8/8/3pP3/8/8/8/4K1N1 b")), material.key);
}

}  // namespace
}  // namespace tyxlab::syzygy
