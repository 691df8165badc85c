/*
 * Writes game files of training records and checks what stands in the folder while a file is open,
 * after it is closed and after a failure. The writers here share one folder for the whole process,
 * so each test uses game numbers of its own.
 */
#include "trainingdata/writer.h"

#include <filesystem>

#include "support/full_disk.h"
#include "support/matchers.h"
#include "support/training_files.h"
#include "utils/filesystem.h"

namespace tyxlab {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

class WriterTest : public testing::Test {
 protected:
  // The writers put their folder inside this directory, so it is created before a test makes one.
  WriterTest() { CreateUserCacheDirectory(); }
};

TEST_F(WriterTest, AFileHasItsNameOnlyWhenItIsComplete) {
  TrainingDataWriter writer(42);
  const fs::path path = writer.GetFileName();
  EXPECT_THAT(path.string(), StartsWith(GetUserCacheDirectory()));
  EXPECT_THAT(path.string(), MatchesRegex(".*/tyx/data-[a-z]{12}/game_000042\\.gz"));

  V6TrainingData record{};
  // The loop counts in the record itself, so the chunks carry the visits 0, 1 and 2 and their
  // order can be checked.
  for (record.visits = 0; record.visits < 3; ++record.visits) writer.WriteChunk(record);
  EXPECT_THAT(GetFileList(path.parent_path()), Not(Contains(MatchesRegex("game_000042.*\\.gz"))));
  writer.Close();
  // A second Close must do no harm.
  writer.Close();
  const std::vector<V6TrainingData> records = ReadRecords(path);
  ASSERT_EQ(records.size(), 3);
  EXPECT_EQ(records[2].visits, 2);

  fs::remove_all(path.parent_path());
  // The folder keeps its name after being removed and is created again. This writer is destroyed
  // without Close, so its unfinished file must go too.
  EXPECT_EQ(TrainingDataWriter(1234567).GetFileName(), path.parent_path() / "game_1234567.gz");
  EXPECT_TRUE(fs::is_empty(path.parent_path()));
}

// The records of a short game fail when the file is closed, those of a long one before that.
TEST_F(WriterTest, AFullDiskIsReportedAndLeavesNothing) {
  for (const int records : {1, 2000}) {
    TrainingDataWriter writer(7);
    const auto write_all = [&] {
      // The disk is full only inside this lambda. The writer outlives it, so the failure itself
      // has to remove the file, not the destructor.
      const FullDisk full_disk;
      for (int i = 0; i < records; ++i) writer.WriteChunk({});
      writer.Close();
    };
    EXPECT_THAT(write_all, Raises("Unable to write into " + writer.GetFileName()));
    EXPECT_THAT(GetFileList(fs::path(writer.GetFileName()).parent_path()),
                Not(Contains(StartsWith("game_000007"))));
  }
}

TEST_F(WriterTest, ReportsAFileThatCannotBeCreated) {
  const std::string path = TrainingDataWriter(8).GetFileName();
  // A directory under the final name is in the way of the file.
  fs::create_directory(path);
  EXPECT_THAT([] { TrainingDataWriter(8); }, Raises("Cannot create gzip file " + path));
}

}  // namespace
}  // namespace tyxlab
