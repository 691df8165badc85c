/*
 * Probes whole positions for their result, for the distance to the next capture or pawn move, and
 * for the root moves worth keeping. ProbeTest wraps these probes so that a failure can be compared
 * like a value. MadeTablesTest fills it with tables that hold one constant each, which makes
 * visible where captures, missing files or extreme numbers change the answer. RealTablesTest
 * compares known endings and is skipped if there are no real tables.
 */
#include "syzygy/syzygy.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "support/real_tables.h"
#include "support/temp_dir.h"
#include "syzygy/table_files.h"
#include "utils/strings.h"

namespace tyxlab::syzygy {
namespace {

class ProbeTest : public testing::Test {
 protected:
  std::optional<int> Wdl(std::string_view fen) const {
    // Starts as FAIL, so a probe that never sets the state counts as failed.
    ProbeState state = ProbeState::FAIL;
    const int wdl = tablebase_.probe_wdl(Position::FromFen(fen), &state);
    return state == ProbeState::FAIL ? std::nullopt : std::optional(wdl);
  }

  std::optional<int> Dtz(std::string_view fen) const {
    ProbeState state = ProbeState::FAIL;
    const int dtz = tablebase_.probe_dtz(Position::FromFen(fen), &state);
    return state == ProbeState::FAIL ? std::nullopt : std::optional(dtz);
  }

  // The first two rank by distance with root_probe(), kFastest with its flag set; kWdl ranks by
  // result alone with root_probe_wdl().
  enum class Ranking { kDtz, kFastest, kWdl };

  // The moves that a root probe keeps, sorted, or "failed".
  std::string Kept(std::string_view fen, Ranking ranking) const {
    const Position position = Position::FromFen(fen);
    MoveList moves;
    const bool success =
        ranking == Ranking::kWdl
            ? tablebase_.root_probe_wdl(position, &moves)
            : tablebase_.root_probe(position, ranking == Ranking::kFastest, &moves);
    std::vector<std::string> texts;
    for (const Move move : moves) {
      // Moves are seen from the side to move, so Black's are mirrored back to the squares of the
      // FEN.
      texts.push_back(move.MirroredIf(position.IsBlackToMove()).as_string());
    }
    std::sort(texts.begin(), texts.end());
    // An empty text means success without a move, as when the side to move is mated.
    return (success ? "" : "failed") + StrJoin(texts, " ");
  }

  SyzygyTablebase tablebase_;
};

class MadeTablesTest : public ProbeTest {
 protected:
  // Each call scans the directory again, so files that were written before it are found too.
  void AddWdl(const std::string& name, std::string_view record, WDLScore wdl) {
    dir_.Write(name + ".rtbw", ConstantWdlFile(record, wdl));
    ASSERT_TRUE(tablebase_.init(dir_.path()));
  }

  // King and queen against king, with the queen's side to move in the DTZ table.
  void AddQueenTables(WDLScore wdl, int stored_dtz) {
    // Written before AddWdl(), whose scan then finds both files.
    dir_.Write("KQvK.rtbz", TableFile(TableKind::kDtz, Record("0KQk"), {FilledWith(stored_dtz)}));
    AddWdl("KQvK", "0KQk", wdl);
  }

  const TempDir dir_;
};

TEST_F(MadeTablesTest, CountsDtzFromEitherSideAndBeyondTheFiftyMoveRule) {
  // The table stores 3, counted in full moves, which gives 2 * 3 + 1 = 7 plies. A cursed win adds
  // 100 to that.
  for (const auto& [wdl, dtz] : {std::pair(WDL_WIN, 7), std::pair(WDL_CURSED_WIN, 107)}) {
    AddQueenTables(wdl, 3);
    EXPECT_EQ(Dtz("8/8/4k3/8/8/8/1Q6/K7 w"), dtz);
    // The table lacks the bare king's side, so the distance comes from the positions one ply
    // later.
    EXPECT_EQ(Dtz("8/8/4k3/8/8/8/1Q6/K7 b"), -dtz - 1);
  }
}

TEST_F(MadeTablesTest, CapturesOverruleTheTableAndMayMakeItNeedless) {
  AddWdl("KQvK", "0KQk", WDL_CURSED_WIN);
  // The king takes the unprotected queen and draws, although the table gives the side to move a
  // blessed loss.
  EXPECT_EQ(Wdl("8/8/4k3/3Q4/8/8/8/K7 b"), WDL_DRAW);
  // The only move is to take the rook, so the missing table of this material is not asked for.
  EXPECT_EQ(Wdl("6Rk/1Q6/8/8/8/8/8/K7 b"), WDL_BLESSED_LOSS);
  // The forced capture resets the counter at once, so the distance is 1, plus 100 for a blessed
  // loss, with a negative sign.
  EXPECT_EQ(Dtz("6Rk/1Q6/8/8/8/8/8/K7 b"), -101);
  // A capture that is not known to be best leaves the question open.
  EXPECT_EQ(Wdl("7k/8/8/8/8/1r6/8/KQ6 w"), std::nullopt);
  // Taking the rook now wins outright. Nothing can be better, so the missing table of queen
  // against rook no longer matters.
  AddWdl("KQvK", "0KQk", WDL_WIN);
  EXPECT_EQ(Wdl("7k/8/8/8/8/1r6/8/KQ6 w"), WDL_WIN);
}

TEST_F(MadeTablesTest, ProbesSevenPiecesUntilACaptureNeedsAMissingTable) {
  AddWdl("KRPPvKRP", "12pPPKkRr", WDL_CURSED_WIN);
  // The first two positions have no capture and differ in who has the second pawn. In the third
  // the rooks face each other, and taking one leads to a table that does not exist.
  EXPECT_EQ(Wdl("r5k1/6p1/8/8/8/8/6PP/1R4K1 w"), WDL_CURSED_WIN);
  EXPECT_EQ(Wdl("r5k1/6pp/8/8/8/8/6P1/1R4K1 w"), WDL_BLESSED_LOSS);
  EXPECT_EQ(Wdl("1r4k1/6p1/8/8/8/8/6PP/1R4K1 w"), std::nullopt);
}

TEST_F(MadeTablesTest, WdlRankingPrefersRealWinsAndOutlivesACorruptDtzTable) {
  // Has no valid header, so ranking by distance must fail for this material.
  dir_.Write("KPvK.rtbz", std::string(80, 'x'));
  AddWdl("KPvK", "0PKk", WDL_CURSED_WIN);
  AddWdl("KQvK", "0KQk", WDL_WIN);
  AddWdl("KRvK", "0KRk", WDL_CURSED_WIN);
  AddWdl("KBvK", "0KBk", WDL_DRAW);
  const char* fen = "8/P7/8/8/8/8/7k/K7 w";
  // One promotion is to a knight, and without its table the moves cannot all be ranked.
  EXPECT_EQ(Kept(fen, Ranking::kWdl), "failed");
  AddWdl("KNvK", "0KNk", WDL_DRAW);
  EXPECT_EQ(Kept("8/8/8/8/8/8/P6k/K7 w", Ranking::kDtz), "failed");
  // Only the queen wins for real: the rook and the king moves keep a cursed win, and the other two
  // promotions draw.
  EXPECT_EQ(Kept(fen, Ranking::kWdl), "a7a8q");
}

TEST_F(MadeTablesTest, NoDistanceOrCounterRanksAWinBelowADrawOrALossAboveIt) {
  for (const char* counter : {"0", "5000", "1000000"}) {
    // A stored 600 stands for 1201 plies, or 1301 with the 100 of a cursed win, far beyond any
    // real distance.
    AddQueenTables(WDL_CURSED_WIN, 600);
    const std::string win = Kept(StrCat("8/8/4k3/8/8/8/1Q6/K7 w - - ", counter), Ranking::kDtz);
    EXPECT_THAT(win, testing::HasSubstr("b2b1")) << counter;
    // On e5 the queen can be taken, which draws, so this move must rank below those that keep the
    // win.
    EXPECT_THAT(win, testing::Not(testing::HasSubstr("b2e5"))) << counter;
    // Taking the queen draws and the other moves lose, so it must stay the only choice whatever
    // the counter says.
    EXPECT_EQ(Kept(StrCat("8/8/4k3/3Q4/8/8/8/K7 b - - ", counter), Ranking::kDtz), "e6d5")
        << counter;
  }
}

TEST_F(ProbeTest, FailsWithoutTables) { EXPECT_EQ(Dtz("8/8/4k3/8/8/8/1Q6/K7 w"), std::nullopt); }

class RealTablesTest : public ProbeTest {
 protected:
  void SetUp() override {
    const char* directory = RealTablesDirectory();
    if (!directory) GTEST_SKIP() << kNoRealTables;
    ASSERT_TRUE(tablebase_.init(directory));
  }
};

TEST_F(RealTablesTest, KnowsResultAndDistance) {
  // Distances are signed for the side to move. A winning capture or a mate in one counts 1, being
  // mated counts -1, and a draw counts 0.
  const struct {
    const char* what;
    const char* fen;
    WDLScore wdl;
    int dtz;
  } kCases[] = {
      {"twin pieces", "8/4K3/8/8/8/2k1B3/6B1/8 w", WDL_WIN, 24},
      {"the side that the DTZ table lacks", "1K6/8/8/3k4/8/5P2/8/5B2 b", WDL_LOSS, -14},
      {"Black has the pieces", "8/8/5kn1/8/8/8/3K2b1/8 b", WDL_WIN, 54},
      {"a pawn must wait", "8/8/8/3Kp3/1b4k1/8/8/8 b", WDL_WIN, 3},
      {"two leading pawns", "8/K7/4p3/4k3/6p1/8/8/8 b", WDL_WIN, 1},
      {"only a capture", "8/8/7K/8/8/8/1Q6/6kQ b", WDL_LOSS, -1},
      {"en passant saves the game", "2k5/8/8/8/5pP1/8/3K4/8 b - g3", WDL_DRAW, 0},
      {"en passant wins", "7k/8/8/pP6/8/8/8/7K w - a6", WDL_WIN, 1},
      {"mate in one", "k7/8/1K6/8/8/8/8/7R w", WDL_WIN, 1},
      {"mated", "k6R/8/1K6/8/8/8/8/8 b", WDL_LOSS, -1},
      {"stalemate", "k7/2Q5/1K6/8/8/8/8/8 b", WDL_DRAW, 0},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(Wdl(test.fen), test.wdl) << test.what;
    EXPECT_EQ(Dtz(test.fen), test.dtz) << test.what;
  }
}

TEST_F(RealTablesTest, KeepsTheRootMovesThatTheCounterAllows) {
  // The first position wins in 3 plies at best. With the counter at 96 that still fits into 100,
  // so kDtz drops the slower bishop moves, while kWdl ignores the counter and keeps them.
  const struct {
    const char* fen;
    Ranking ranking;
    const char* kept;
  } kCases[] = {
      {"8/8/8/3Kp3/1b4k1/8/8/8 b - - 0", Ranking::kDtz, "b4c3 b4d6 g4f4 g4f5"},
      {"8/8/8/3Kp3/1b4k1/8/8/8 b - - 0", Ranking::kFastest, "g4f4 g4f5"},
      {"8/8/8/3Kp3/1b4k1/8/8/8 b - - 96", Ranking::kDtz, "g4f4 g4f5"},
      {"8/8/8/3Kp3/1b4k1/8/8/8 b - - 96", Ranking::kWdl, "b4c3 b4d6 g4f4 g4f5"},
      {"6K1/BB6/3k4/8/8/8/8/8 b - - 0", Ranking::kDtz, "d6c7 d6d7 d6e5 d6e6 d6e7"},
      {"2k5/8/4Q3/1B6/7K/8/8/8 b - - 93", Ranking::kDtz, "c8b7 c8c7"},
      {"8/8/8/2pP4/3K4/1k6/8/8 w - c6 0", Ranking::kDtz, "d4c5 d5c6"},
      {"k7/8/1K6/8/8/8/8/7R w", Ranking::kFastest, "h1h8"},
      {"k6R/8/1K6/8/8/8/8/8 b", Ranking::kDtz, ""},
  };
  for (const auto& test : kCases) EXPECT_EQ(Kept(test.fen, test.ranking), test.kept) << test.fen;
}

}  // namespace
}  // namespace tyxlab::syzygy
