/*
 * Looks up tables by the material of a board, from the scan of the directories to the opening of a
 * file at its first probe. The fixture writes small files into a temporary directory and probes
 * them with one position seen from either side. The later tests let several threads share one
 * registry, since an unopened table must be opened, or reported as corrupt, once for them all.
 */
#include "syzygy/registry.h"

#include <filesystem>
#include <latch>

#include "support/matchers.h"
#include "support/temp_dir.h"
#include "support/threads.h"
#include "syzygy/table_files.h"

namespace tyxlab::syzygy {
namespace {

// The two boards differ only in the colours of the pieces, with White to move in both. Thus the
// queen's side moves in one and the bare king in the other, and both need the table KQvK.
class RegistryTest : public testing::Test {
 protected:
  const TempDir dir_;
  const ChessBoard queen_to_move_{"8/8/4k3/8/8/8/1Q6/K7 w"};
  const ChessBoard king_to_move_{"8/8/4K3/8/8/8/1q6/k7 w"};
};

TEST_F(RegistryTest, ReportsWhatItFinds) {
  // The files are empty, so they are counted by name alone. KvKQ names the sides in the wrong
  // order and does not count.
  for (const char* name : {"a/KQvK.rtbw", "b/KQvK.rtbw", "b/KQvK.rtbz", "a/KRvK.rtbz",
                           "a/KRvK.rtbm", "b/KRPPvKRP.rtbw", "b/KRPPvKRP.rtbm", "b/KvKQ.rtbw"}) {
    dir_.Write(name, "");
  }
  // A DTM or DTZ file counts only with a WDL file of the same material, though that may be in
  // another directory: KRvK adds nothing, while KQvK has its DTZ file in b. Empty and missing
  // directories are skipped, and subdirectories are not searched.
  const struct {
    std::string paths;
    int max_cardinality;
    const char* message;
  } kCases[] = {
      {dir_.Path("a"), 3, "Found 1 WDL, 0 DTM and 0 DTZ tablebase files.\n"},
      {dir_.Path("a") + "::" + dir_.Path("missing") + ":" + dir_.Path("b"), 7,
       "Found 2 WDL, 1 DTM and 1 DTZ tablebase files.\n"},
      {dir_.path(), 0, "Found 0 WDL, 0 DTM and 0 DTZ tablebase files.\n"},
      {"", 0, ""},
      {"<empty>", 0, ""},
  };
  for (const auto& test : kCases) {
    SyzygyTablebase tablebase;
    bool found = false;
    EXPECT_EQ(StderrOf([&] { found = tablebase.init(test.paths); }), test.message);
    EXPECT_EQ(found, test.max_cardinality > 0) << test.paths;
    EXPECT_EQ(tablebase.max_cardinality(), test.max_cardinality) << test.paths;
  }
}

// The directories disagree about the result, which shows whose file was read.
TEST_F(RegistryTest, ServesBothColoursFromTheEarliestDirectory) {
  dir_.Write("a/KQvK.rtbw", ConstantWdlFile("0KQk", WDL_CURSED_WIN));
  dir_.Write("b/KQvK.rtbw", ConstantWdlFile("0KQk", WDL_WIN));
  SyzygyTablebaseImpl registry(dir_.Path("a") + ":" + dir_.Path("b"));
  EXPECT_EQ(registry.probe_table(queen_to_move_, TableKind::kWdl).value, WDL_CURSED_WIN);
  EXPECT_EQ(registry.probe_table(king_to_move_, TableKind::kWdl).value, WDL_BLESSED_LOSS);
}

TEST_F(RegistryTest, FailsQuietlyWithoutTheFile) {
  const std::string path = dir_.Write("KQvK.rtbw", ConstantWdlFile("0KQk", WDL_WIN));
  SyzygyTablebaseImpl registry(dir_.path());
  // The registry has already found the file but opens it only when probed, so removing it now
  // makes that opening fail.
  std::filesystem::remove(path);
  const auto probe = [&] {
    const ChessBoard rook("8/8/4k3/8/8/8/1R6/K7 w");
    const ChessBoard bare_kings("8/8/4k3/8/8/8/8/K7 w");
    EXPECT_EQ(registry.probe_table(queen_to_move_, TableKind::kWdl).state, ProbeState::FAIL);
    EXPECT_EQ(registry.probe_table(queen_to_move_, TableKind::kDtz).state, ProbeState::FAIL);
    EXPECT_EQ(registry.probe_table(rook, TableKind::kWdl).state, ProbeState::FAIL);
    // Two bare kings are answered without a table.
    EXPECT_EQ(registry.probe_table(bare_kings, TableKind::kWdl).state, ProbeState::OK);
  };
  EXPECT_EQ(StderrOf(probe), "");
}

TEST_F(RegistryTest, ReportsACorruptTableOnceHoweverManyThreadsProbeIt) {
  // Four threads probe two boards each, so eight probes fail but the message may appear only once.
  const std::string corrupt = "Corrupt tablebase file " + dir_.Path("KQvK.rtbw") + "\n";
  const std::string whole = ConstantWdlFile("0KQk", WDL_WIN);
  // A wrong length gives the same message as damaged content, but a wrong magic has its own.
  // Stored WDL values run from 0 for a loss to 4 for a win, so 9 is none of them.
  const struct {
    const char* what;
    std::string content;
    std::string message;
  } kCases[] = {
      {"empty", "", corrupt},
      {"a byte short", whole.substr(0, whole.size() - 1), corrupt},
      {"a byte long", whole + "x", corrupt},
      {"wrong magic", std::string(whole.size(), 0), "Corrupted table.\n"},
      {"cut off", TableFile(TableKind::kWdl, Record("0KQk"), {FilledWith(4)}).substr(0, 80),
       corrupt},
      {"no WDL value", TableFile(TableKind::kWdl, Record("0KQk"), {FilledWith(9), FilledWith(9)}),
       corrupt},
  };
  for (const auto& test : kCases) {
    dir_.Write("KQvK.rtbw", test.content);
    // A new registry for each case, as an old one would not report the table again.
    SyzygyTablebaseImpl registry(dir_.path());
    const auto probe_in_threads = [&] {
      RunOnThreads(4, [&](int) {
        for (const ChessBoard& board : {queen_to_move_, king_to_move_}) {
          EXPECT_EQ(registry.probe_table(board, TableKind::kWdl).state, ProbeState::FAIL);
        }
      });
    };
    EXPECT_EQ(StderrOf(probe_in_threads), test.message) << test.what;
  }
}

TEST_F(RegistryTest, ThreadsThatMeetAtAnUnopenedTableAllGetItsValue) {
  dir_.Write("KQvK.rtbw",
             TableFile(TableKind::kWdl, Record("0KQk"), {FilledWith(4), FilledWith(0)}));
  SyzygyTablebaseImpl registry(dir_.path());
  constexpr int kThreads = 4;
  // Holds the threads until all have started, so that they reach the unopened table together. The
  // count must equal the number of threads, or they would wait for ever.
  std::latch start(kThreads);
  RunOnThreads(kThreads, [&](int) {
    start.arrive_and_wait();
    EXPECT_EQ(registry.probe_table(queen_to_move_, TableKind::kWdl).value, WDL_WIN);
  });
}

}  // namespace
}  // namespace tyxlab::syzygy
