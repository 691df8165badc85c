/*
 * Checks that plain and gzip content survives a round trip through the file helpers, and that
 * failures surface as exceptions naming the path. The tests share a fixture with a temporary
 * directory and one path in it, which the helpers overwrite again and again, so the order of
 * writes decides what a later read sees.
 */
#include "utils/files.h"

#include <filesystem>

#include "support/full_disk.h"
#include "support/matchers.h"
#include "support/temp_dir.h"
#include "utils/filesystem.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class FilesTest : public testing::Test {
 protected:
  // Leaves the compressed bytes in path_ as a side effect, replacing whatever was there.
  std::string Gzipped(std::string_view content) const {
    WriteWholeGzFile(path_, content);
    return ReadRawFile(path_);
  }

  // Must stay declared before path_, whose initializer uses it.
  const TempDir dir_;
  const std::string path_ = dir_.Path("file");
};

TEST_F(FilesTest, ContentComesBackPlainOrCompressed) {
  // Covers empty content, a single byte, exactly 64 KiB, and a size that is no multiple of it
  // (200001 = 3 * 65536 + 3393).
  for (const int size : {0, 1, 65536, 200001}) {
    const std::string content = Random::Get().GetLetters(size);
    WriteWholeFile(path_, content);
    EXPECT_EQ(ReadRawFile(path_), content);
    EXPECT_EQ(ReadWholeFile(path_), content);
    // The call also puts the gzip form into path_, which is what the next read has to decompress.
    EXPECT_TRUE(Gzipped(content).starts_with("\x1f\x8b"));
    EXPECT_EQ(ReadWholeFile(path_), content);
  }
}

TEST_F(FilesTest, ReadsLinesAcrossStreamsFromAnOffset) {
  const std::string long_line(100000, 'x');
  // Both Gzipped() calls finish with path_ before Write() replaces it. Offset 4 skips "head", "tw"
  // and "o" join into "two" across the stream boundary, and the bytes after the last stream are
  // ignored.
  dir_.Write("file", "head" + Gzipped("one\n\ntw") + Gzipped("o\n" + long_line) + "trailer");
  GzReader reader(path_, 4);
  EXPECT_EQ(reader.Read(2), "on");
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("e", "", "two", long_line));
}

TEST_F(FilesTest, AStreamCutAnywhereOrDamagedIsAnError) {
  // So repetitive that some cuts fall exactly at the end of a block of content.
  std::string bytes = Gzipped(std::string(4 * 65536, 'x'));
  // Starting at 2 keeps gzip's two signature bytes in every cut.
  for (size_t size = 2; size < bytes.size(); ++size) {
    dir_.Write("file", bytes.substr(0, size));
    EXPECT_THAT([&] { ReadWholeFile(path_); }, Raises(path_ + ": unexpected end of file")) << size;
  }
  // A gzip stream ends with a 4-byte checksum and a 4-byte length, so the sixth byte from the end
  // belongs to the checksum while the data stays intact.
  bytes[bytes.size() - 6] ^= 1;
  dir_.Write("file", bytes);
  EXPECT_THAT([&] { ReadWholeFile(path_); }, Raises(HasSubstr(path_)));
  EXPECT_THAT([&] { ReadWholeFile(dir_.path()); }, Raises(HasSubstr(dir_.path())));
}

TEST_F(FilesTest, NamesWhatCannotBeOpened) {
  const std::string path = dir_.Path("missing/file");
  EXPECT_THAT([&] { ReadWholeFile(path); }, Raises("Cannot open file " + path));
  EXPECT_THAT([&] { WriteWholeFile(path, "x"); }, Raises("Cannot open file for write: " + path));
  EXPECT_THAT([&] { WriteWholeGzFile(path, "x"); },
              Raises("Cannot open gzfile for write: " + path));
}

TEST_F(FilesTest, AFullDiskIsAnErrorAndKeepsTheOlderFile) {
  dir_.Write("file", "older");
  for (const auto write : {WriteWholeFile, WriteWholeGzFile}) {
    // The short content fails only when the file is closed.
    for (const int size : {100, 1000000}) {
      const auto attempt = [&] {
        const FullDisk full_disk;
        write(path_, Random::Get().GetLetters(size));
      };
      EXPECT_THAT(attempt, Raises("Cannot write to file: " + path_));
    }
  }
  EXPECT_EQ(ReadRawFile(path_), "older");
  // A failed write must not leave an extra file behind either.
  EXPECT_THAT(GetFileList(dir_.path()), ElementsAre("file"));
}

TEST_F(FilesTest, WritesThroughALink) {
  dir_.Write("target", "older");
  // The relative target resolves against the link's own directory, so it names the file written
  // above.
  std::filesystem::create_symlink("target", path_);
  WriteWholeFile(path_, "newer");
  EXPECT_EQ(ReadRawFile(dir_.Path("target")), "newer");
}

}  // namespace
}  // namespace tyxlab
