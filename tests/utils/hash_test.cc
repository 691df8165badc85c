/*
 * Pins the hash functions to fixed results, so a change to their mixing shows up as a failure.
 */
#include "utils/hash.h"

#include <gtest/gtest.h>

namespace tyxlab {
namespace {

TEST(Hash, MatchesWorkedExamples) {
  EXPECT_EQ(HashMix(1), 0xcd58dc83d71bbb70);
  EXPECT_EQ(HashMix(-1), 0x74d8cb1ed3c2d84b);
  EXPECT_EQ(HashCombine(1, 0), 0xd2880490db6b61be);
  EXPECT_EQ(HashCombine({1, 2, 3}), 0xbac5540dd3a38228);
}

}  // namespace
}  // namespace tyxlab
