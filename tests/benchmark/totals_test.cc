/*
 * Checks the printed summary when the sums no longer fit 32 bits.
 */
#include "benchmark/totals.h"

#include <gmock/gmock.h>

#include <sstream>

namespace tyxlab {
namespace {

TEST(BenchmarkTotals, AddUpBeyond32BitsAndRoundTheSpeed) {
  BenchmarkTotals totals;
  for (int i = 0; i < 5; ++i) {
    // Five of these make 4999999995 ms and 19999500000 nodes, about 3999.9 nodes per second, which
    // truncation would print as 3999.
    totals.AddSearch(std::chrono::milliseconds(999'999'999), 3'999'900'000);
  }
  std::ostringstream out;
  totals.Print(&out);
  EXPECT_EQ(out.str(), R"(
===========================
Total time (ms) : 4999999995
Nodes searched  : 19999500000
Nodes/second    : 4000
)");
}

}  // namespace
}  // namespace tyxlab
