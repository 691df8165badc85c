/*
 * Checks splitting at a separator, which keeps empty pieces, and at whitespace, which drops them.
 */
#include "utils/strings.h"

#include <gmock/gmock.h>

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Strings, SplitKeepsEmptyPieces) {
  EXPECT_THAT(StrSplit("a,b,,c", ","), ElementsAre("a", "b", "", "c"));
  EXPECT_THAT(StrSplit(",a,", ","), ElementsAre("", "a", ""));
  EXPECT_THAT(StrSplit("", ","), ElementsAre(""));
  // The separator is matched as a whole, not as a set of characters.
  EXPECT_THAT(StrSplit("abc", "bc"), ElementsAre("a", ""));
}

TEST(Strings, WordsAreNeverEmpty) {
  EXPECT_THAT(StrSplitAtWhitespace(" go\t\vnodes  5\r\n"), ElementsAre("go", "nodes", "5"));
  EXPECT_THAT(StrSplitAtWhitespace(" \f"), IsEmpty());
}

}  // namespace
}  // namespace tyxlab
