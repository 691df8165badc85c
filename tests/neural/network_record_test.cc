/*
 * Tests a backend that either records another backend's results to a file or replays them without
 * running it. A record is found by the hash of its sample's planes and holds the values in the
 * order in which they were read. The fixture points a recorder and a player at the same temporary
 * file, and several tests write that file directly with AppendRecords to control its content.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "neural/record_file.h"
#include "neural/spy_backend.h"
#include "support/full_disk.h"
#include "support/matchers.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;

class RecordReplayTest : public testing::Test {
 protected:
  static std::unique_ptr<Network> Load(const std::string& key, const std::string& path) {
    return LoadBackend("recordreplay", "backend=spy," + key + "='" + path + "'");
  }
  std::unique_ptr<Network> Recorder() { return Load("record_file", path_); }
  std::unique_ptr<Network> Player() { return Load("replay_file", path_); }

  const TempDir dir_;
  const std::string path_ = dir_.Path("records");
};

TEST_F(RecordReplayTest, KeepsTheFileFormat) {
  // Fixed values, because a changed hash would no longer find the samples in files recorded
  // earlier.
  EXPECT_EQ(RecordHash({}), 0x2134435d4534u);
  EXPECT_EQ(RecordHash({{0xff00, 1.0f}}), 0x93a092ee6cffc611u);

  // This hash starts the file as gzip would.
  const SampleRecord records[] = {{0x088b1f, {1.0f}}};
  ASSERT_TRUE(AppendRecords(path_, records));
  // Eight bytes of hash, four of count, then the floats, all lowest byte first. The file must be
  // read raw, as its start resembles a gzip header.
  EXPECT_EQ(ReadRawFile(path_), std::string("\x1f\x8b\x08\0\0\0\0\0\1\0\0\0\0\0\x80\x3f", 16));
  EXPECT_THAT(LoadReplayTable(path_), ElementsAre(Pair(0x088b1f, ElementsAre(1.0f))));
}

TEST_F(RecordReplayTest, ReplaysWhatManyThreadsRecorded) {
  const auto recorder = Recorder();
  // The threads take samples 0 to 9, 10 to 19 and so on, so no sample is recorded twice.
  RunOnThreads(4, [&](int i) { ReadResults(*ComputeBatch(*recorder, 10, 10 * i)); });
  EXPECT_EQ(std::filesystem::file_size(path_), 40u * (12 + 4 * 6));

  const std::vector<float> expected = ReadResults(*ComputeBatch(*LoadBackend("spy"), 40));
  // Discards the batches that spies have logged so far, so the check below sees just those of the
  // replay.
  TakeSpiedBatches();
  EXPECT_EQ(ReadResults(*ComputeBatch(*Player(), 40)), expected);
  EXPECT_THAT(TakeSpiedBatches(), IsEmpty());
}

TEST_F(RecordReplayTest, RecordsUpToTheSecondReadOfQ) {
  const auto recorder = Recorder();
  auto computation = ComputeBatch(*recorder, 1);
  const float d = computation->GetDVal(0);
  const float q = computation->GetQVal(0);
  const float p = computation->GetPVal(0, 7);
  // Anything this read before asking for Q again would appear as a fourth value in the record.
  ReadResults(*computation);
  // The computation is destroyed before the file is examined.
  computation.reset();
  EXPECT_THAT(LoadReplayTable(path_),
              ElementsAre(Pair(RecordHash(NumberedPlanes(0)), ElementsAre(d, q, p))));
}

TEST_F(RecordReplayTest, ReplaysTwoPassesAndThenThePolicy) {
  const SampleRecord records[] = {{RecordHash(NumberedPlanes(0)), {1, 2, 3, 4, 5}}};
  ASSERT_TRUE(AppendRecords(path_, records));
  const auto player = Player();
  const auto computation = ComputeBatch(*player, 2);
  // Values follow the order of reading, whichever getter is used. After two full passes the first
  // three values are skipped, leaving 4 and 5, and then zeros follow. Sample 1 has no record and
  // reads as zero throughout.
  for (const float value : {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 4, 5, 0, 0}) {
    EXPECT_EQ(computation->GetPVal(0, 0), value);
    EXPECT_EQ(computation->GetQVal(1), 0.0f);
  }
}

TEST_F(RecordReplayTest, TakesTheFirstValuesOfEachHashAndDropsACutRecord) {
  // An empty record does not claim its hash, so 10 is kept for hash 1 and the later 11 is ignored.
  // The loop then cuts the last record away byte by byte, all 12 + 8 of them.
  const SampleRecord records[] = {{1, {}}, {1, {10}}, {1, {11}}, {2, {20, 21}}, {3, {30, 31}}};
  ASSERT_TRUE(AppendRecords(path_, records));
  for (int cut = 1; cut <= 12 + 4 * 2; ++cut) {
    std::filesystem::resize_file(path_, std::filesystem::file_size(path_) - 1);
    EXPECT_THAT(LoadReplayTable(path_),
                UnorderedElementsAre(Pair(1, ElementsAre(10)), Pair(2, ElementsAre(20, 21))));
  }
}

TEST_F(RecordReplayTest, RefusesFilesItCannotUse) {
  EXPECT_THAT([&] { Player(); }, Raises("Cannot read replay file " + path_));
  EXPECT_THAT([&] { Load("replay_file", dir_.path()); },
              Raises("Cannot read replay file " + dir_.path()));
  EXPECT_THAT([&] { Load("record_file", dir_.path()); },
              Raises("Cannot open record file " + dir_.path()));
}

TEST_F(RecordReplayTest, ReportsAFailedAppendAndLeavesNoHalfRecord) {
  const auto recorder = Recorder();
  {
    const FullDisk full_disk;
    const SampleRecord records[] = {{1, std::vector<float>(1000)}};
    EXPECT_FALSE(AppendRecords(path_, records));
  }
  EXPECT_EQ(ReadRawFile(path_), "");

  std::filesystem::remove(path_);
  // A directory in place of the file makes the append fail after the recorder has loaded. The
  // failure is printed, not thrown, so the computation still completes.
  std::filesystem::create_directory(path_);
  EXPECT_EQ(StderrOf([&] { ComputeBatch(*recorder, 1); }),
            "Cannot append to record file " + path_ + "\n");
}

}  // namespace
}  // namespace tyxlab
