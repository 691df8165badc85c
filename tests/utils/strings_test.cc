#include "utils/strings.h"

#include <gmock/gmock.h>

#include "utils/version.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

TEST(Strings, SplitKeepsEmptyPieces) {
  EXPECT_THAT(StrSplit("a,b,,c", ","), ElementsAre("a", "b", "", "c"));
  EXPECT_THAT(StrSplit(",a,", ","), ElementsAre("", "a", ""));
  EXPECT_THAT(StrSplit("", ","), ElementsAre(""));
  EXPECT_THAT(StrSplit("abc", "bc"), ElementsAre("a", ""));
}

TEST(Strings, WordsAreNeverEmpty) {
  EXPECT_THAT(StrSplitAtWhitespace(" go\t\vnodes  5\r\n"), ElementsAre("go", "nodes", "5"));
  EXPECT_THAT(StrSplitAtWhitespace(" \f"), IsEmpty());
}

TEST(Version, LeavesOutWhatIsEmpty) {
  EXPECT_EQ(GetVersionStr(0, 30, 0), "0.30.0");
  EXPECT_EQ(GetVersionStr(1, 2, 3, "rc1"), "1.2.3-rc1");
  EXPECT_THAT(GetVersionStr(), StartsWith("0.30.0-dev+"));
}

}  // namespace
}  // namespace tyxlab
