/*
 * Probes table files put together byte by byte, to pin how a stored number becomes a result or is
 * refused. TableFile joins the records, sub-tables and maps into one string, and a Table reads it;
 * ProbeQueen does both for a queen ending with Black to move. A FilledWith sub-table holds one
 * value throughout, so what a probe returns hangs on the flags, the maps and the pawn's file.
 */
#include "syzygy/table.h"

#include <gtest/gtest.h>

#include "syzygy/table_files.h"

namespace tyxlab::syzygy {
namespace {

constexpr char kQueenFen[] = "8/8/8/4k3/8/8/1Q6/K7 b";

std::optional<TableValue> ProbeQueen(const std::string& file, TableKind kind,
                                     WDLScore wdl = WDL_DRAW) {
  const Table table(BytesOf(file), kind, Material("KQvK"));
  return table.Probe(ChessBoard(kQueenFen), /*second_side_to_move=*/true, wdl);
}

// Flag 1 marks the table as the second side's, 2 sends the value through a map, 16 makes the map
// entries 16 bits wide, and 4 and 8 keep wins and losses from being doubled. So 300 with flag 8 is
// 600 for a win but 300 for a loss.
TEST(Table, MapsAndDoublesDtzValuesAsTheFlagsSay) {
  // Two entries each for wins, losses, cursed wins and blessed losses.
  const std::string narrow = ByteString({2, 0, 10, 2, 0, 20, 2, 0, 30, 2, 0, 40});
  std::string wide;
  // Each wide map is a count of 2, then the entries 0 and 5 + 256 * high, low byte first, so value
  // 1 picks 261, 517, 773 or 1029.
  for (const int high : {1, 2, 3, 4}) wide += ByteString({2, 0, 0, 0, 5, high});
  const struct {
    SubTableParts sub_table;
    std::string maps;
    std::array<int, 4> expected;
  } kCases[] = {
      {FilledWith(3, 1), "", {6, 6, 6, 6}},
      {FilledWith(3, 1 | 4), "", {3, 6, 6, 6}},
      {FilledWith(300, 1 | 8), "", {600, 300, 600, 600}},
      {FilledWith(1, 1 | 2 | 4 | 8), narrow, {10, 20, 60, 80}},
      {FilledWith(1, 1 | 2 | 4 | 16), wide, {261, 2 * 517, 2 * 773, 2 * 1029}},
      {{ByteString({0x81, 9})}, "", {0, 0, 0, 0}},
  };
  for (const auto& test : kCases) {
    const std::string file =
        TableFile(TableKind::kDtz, Record("0KQk"), {test.sub_table}, test.maps);
    const auto dtz = [&](WDLScore wdl) {
      return ProbeQueen(file, TableKind::kDtz, wdl).value().value;
    };
    EXPECT_EQ(
        std::to_array({dtz(WDL_WIN), dtz(WDL_LOSS), dtz(WDL_CURSED_WIN), dtz(WDL_BLESSED_LOSS)}),
        test.expected);
  }
}

TEST(Table, KeepsDtzFlagsAndMapsApartByPawnFile) {
  std::string records;
  for (int file = 0; file < kPawnFiles; ++file) records += Record("0PKk");
  // File a's maps have an odd length, so the wide ones of file c follow a byte of padding.
  const std::string maps = ByteString({1, 11, 0, 0, 0, 0xff, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0});
  const std::string file = TableFile(
      TableKind::kDtz, records,
      {FilledWith(0, 2 | 4), FilledWith(5, 4), FilledWith(0, 2 | 4 | 16), FilledWith(0, 1)}, maps);
  const Table table(BytesOf(file), TableKind::kDtz, Material("KPvK"));
  // The files e to h mirror onto d to a: the pawn on h2 reads file a's map, and the one on f2 file
  // c's, where the bytes 1, 1 make 257.
  const auto probe = [&](const std::string& pawn_rank) {
    const ChessBoard board("k7/8/8/8/8/8/" + pawn_rank + "/K7 w");
    return table.Probe(board, /*second_side_to_move=*/false, WDL_WIN).value();
  };
  EXPECT_EQ(probe("7P").value, 11);
  EXPECT_EQ(probe("1P6").value, 5);
  EXPECT_EQ(probe("5P2").value, 257);
  EXPECT_EQ(probe("3P4").state, ProbeState::OTHER_SIDE_TABLE);
}

TEST(Table, RefusesValuesThatTheFileCannotHold) {
  // WDL values count up from WDL_LOSS, so 4 is a win and 5 is no result. Black's value comes from
  // the second sub-table, which a file with one sub-table lacks.
  const auto wdl_file = [](const std::vector<SubTableParts>& sub_tables) {
    return TableFile(TableKind::kWdl, Record("0KQk"), sub_tables);
  };
  EXPECT_TRUE(ProbeQueen(wdl_file({FilledWith(4), FilledWith(4)}), TableKind::kWdl));
  EXPECT_FALSE(ProbeQueen(wdl_file({FilledWith(4), FilledWith(5)}), TableKind::kWdl));
  EXPECT_FALSE(ProbeQueen(wdl_file({FilledWith(4)}), TableKind::kWdl));

  const std::string beyond_map = TableFile(TableKind::kDtz, Record("0KQk"),
                                           {FilledWith(0xfff, 1 | 2 | 16)}, std::string(8, 0));
  EXPECT_FALSE(ProbeQueen(beyond_map, TableKind::kDtz, WDL_LOSS));
}

TEST(Table, RefusesFileWhoseLeadingSideChanges) {
  const std::string first_leads = Record("01PpKk");
  const auto read = [&](const std::string& last_record) {
    // Just the last of the four records differs, so comparing the first two would not find it.
    const std::string records = first_leads + first_leads + first_leads + last_record;
    const std::string file =
        TableFile(TableKind::kDtz, records, std::vector(kPawnFiles, ConstantWdl(WDL_DRAW)));
    Table(BytesOf(file), TableKind::kDtz, Material("KPvKP"));
  };
  EXPECT_NO_THROW(read(first_leads));
  EXPECT_THROW(read(Record("01pPKk")), Exception);
}

}  // namespace
}  // namespace tyxlab::syzygy
