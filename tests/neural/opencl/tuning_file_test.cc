/*
 * Tests finding and saving kernel tunings in a text file whose lines hold a problem, its
 * parameters and a device name, separated by semicolons. The lookup returns the parameters for a
 * problem and device; saving replaces the entry for that pair.
 */
#include "neural/opencl/tuning_file.h"

#include <gmock/gmock.h>

#include "support/full_disk.h"
#include "support/temp_dir.h"

namespace tyxlab {
namespace {

constexpr SgemmProblem kProblem = {.m = 128, .n = 256, .k = 64, .batch_size = 16};

TEST(TuningFile, FindsOnlyAnExactKey) {
  // The first match wins, a match with empty parameters is passed over, and one final semicolon is
  // accepted but not two. A carriage return counts as part of the device name, so that line does
  // not match.
  const struct {
    const char* content;
    std::optional<std::string> found;
  } kCases[] = {
      {"0;XgemmBatched;128;256;64;16; -DA=1;Board\n0;XgemmBatched;128;256;64;16; -DA=2;Board\n",
       " -DA=1"},
      {"0;XgemmBatched;128;256;64;16;;Board\n\n0;XgemmBatched;128;256;64;16; -DA=2;Board;",
       " -DA=2"},
      {"0;XgemmBatched;128;256;64;16; -DA=1;Board\r\n", std::nullopt},
      {"0;XgemmBatched;128;256;64;16; -DA=1;Board 2\n", std::nullopt},
      {"0;XgemmBatched;128;256;64;16; -DA=1;Board;;\n", std::nullopt},
      {"0;XgemmBatched;128;256;64;16;Board\n", std::nullopt},
      {"0;XgemmBatched;128;512;64;16; -DA=1;Board\n", std::nullopt},
      {"10;XgemmBatched;128;256;64;16; -DA=1;Board\n", std::nullopt},
  };
  const TempDir dir;
  for (const auto& [content, found] : kCases) {
    EXPECT_EQ(FindTuning(dir.Write("tuning", content), kProblem, "Board"), found) << content;
  }
  EXPECT_EQ(FindTuning(dir.Path("missing"), kProblem, "Board"), std::nullopt);
  EXPECT_EQ(FindTuning(dir.path(), kProblem, "Board"), std::nullopt);
}

TEST(TuningFile, SavingReplacesOneKeyAndKeepsTheRest) {
  const std::string others =
      "0;XgemmBatched;128;256;64;16; -DA=2;Other\n"
      "0;XgemmBatched;64;256;64;16; -DA=3;Board\n"
      "\n"
      "not a tuning";
  const TempDir dir;
  // The old entry ends in a carriage return, which the lookup would not match, yet saving has to
  // replace it.
  const std::string path =
      dir.Write("tuning", "0;XgemmBatched;128;256;64;16; -DA=1;Board\r\n" + others);

  ASSERT_TRUE(SaveTuning(path, kProblem, "Board", " -DA=4"));
  // The last line had no newline. It gets one before the new entry is appended, or the two would
  // run together.
  const std::string saved = others + "\n0;XgemmBatched;128;256;64;16; -DA=4;Board\n";
  EXPECT_EQ(ReadRawFile(path), saved);

  {
    // A save that fails for lack of space has to return false and leave the former content whole.
    const FullDisk full_disk;
    EXPECT_FALSE(SaveTuning(path, kProblem, "Board", " -DA=5"));
  }
  EXPECT_EQ(ReadRawFile(path), saved);
}

}  // namespace
}  // namespace tyxlab
