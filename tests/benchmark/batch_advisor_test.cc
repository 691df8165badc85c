/*
 * Feeds BatchAdvisor made-up speeds and checks the text it writes to a stream. Times are passed in
 * through AtSecond, so no test has to wait.
 */
#include "benchmark/batch_advisor.h"

#include <gmock/gmock.h>

#include <sstream>

namespace tyxlab {
namespace {

using testing::HasSubstr;

std::chrono::steady_clock::time_point AtSecond(int second) {
  return std::chrono::steady_clock::time_point(std::chrono::seconds(second));
}

TEST(BatchAdvisor, AsksMoreOfALargerBatchTheShorterTheTimeControl) {
  std::ostringstream out;
  BatchAdvisor advisor(&out);
  // Near 10000 nps, doubling the batch must gain 17% for bullet, 6% for rapid and 2% for the rest.
  advisor.AddMeasurement(64, 10'000, AtSecond(0));
  // The gains are 10%, then 2.7%, then 0.9%. The first is too small for bullet, which stays at 64,
  // the second for rapid at 128, and the third for tournament at 256.
  advisor.AddMeasurement(128, 11'000, AtSecond(0));
  advisor.AddMeasurement(256, 11'300, AtSecond(0));
  advisor.AddMeasurement(512, 11'400, AtSecond(0));
  advisor.ShowFinalAdvice();
  EXPECT_EQ('\n' + out.str(), R"(
  __
 /  \
 |  |    __________________________________________
 +  +   |                                          |
(@)(@) _| Recommended minibatch-size for this net: |
 |  |  \        1s/move   (Bullet):       64       |
 || |/  |       15s/move  (Rapid):       128       |
 || ||  |       3min/move (Tournament):  256       |
 |\_/|  |__________________________________________|
 \___/
)");
}

TEST(BatchAdvisor, ShowsAChangeOnceAfterTenSeconds) {
  std::ostringstream out;
  BatchAdvisor advisor(&out);
  advisor.AddMeasurement(1, 100, AtSecond(0));
  advisor.AddMeasurement(2, 200, AtSecond(10));
  EXPECT_EQ(out.str(), "");
  // The first measurement was at second 0, and 10 seconds were not yet enough; 11 are.
  advisor.AddMeasurement(3, 150, AtSecond(11));
  EXPECT_THAT(out.str(), HasSubstr("| Recommended minibatch-size for this net (so far): |\n"));
  out.str("");
  // Size 4 is slower than size 2 was, so the advice stands and nothing is printed despite the 89
  // seconds since.
  advisor.AddMeasurement(4, 150, AtSecond(100));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tyxlab
