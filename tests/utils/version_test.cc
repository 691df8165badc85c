/*
 * Checks that version strings carry a suffix only when there is one.
 */
#include "utils/version.h"

#include <gmock/gmock.h>

namespace tyxlab {
namespace {

TEST(Version, LeavesOutWhatIsEmpty) {
  EXPECT_EQ(GetVersionStr(0, 30, 0), "0.30.0");
  EXPECT_EQ(GetVersionStr(1, 2, 3, "rc1"), "1.2.3-rc1");
  // The text after the plus sign is left open.
  EXPECT_THAT(GetVersionStr(), testing::StartsWith("0.30.0-dev+"));
}

}  // namespace
}  // namespace tyxlab
