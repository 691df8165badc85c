/*
 * Checks that a mapping exposes the file's bytes and that a missing file is named in the error.
 */
#include "utils/mapped_file.h"

#include "support/matchers.h"
#include "support/temp_dir.h"

namespace tyxlab {
namespace {

TEST(MappedFile, ShowsTheContentOrNamesTheFile) {
  const TempDir dir;
  const MappedFile file(dir.Write("file", "ab"));
  EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()), "ab");
  EXPECT_TRUE(MappedFile(dir.Write("empty", "")).bytes().empty());
  const std::string missing = dir.Path("missing");
  // With parentheses the statement would declare a variable called missing instead.
  EXPECT_THAT([&] { MappedFile{missing}; }, Raises("Could not mmap() " + missing));
}

}  // namespace
}  // namespace tyxlab
