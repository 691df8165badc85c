/*
 * Checks where log lines go as the destination changes: held until there is one, appended to a
 * file, or sent to standard error. The tests share the one object behind Logging::Get(), so the
 * fixture resets its file name after each test.
 */
#include "utils/logging.h"

#include <ctime>

#include "support/matchers.h"
#include "support/temp_dir.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Also spliced into a regular expression below, so a special character added here would change
// that pattern.
constexpr char kMarker[] = "\n\n============= Log started. =============\n";

class LoggingTest : public testing::Test {
 protected:
  // The body runs before dir_ is destroyed, so the name is reset while the directory still exists.
  ~LoggingTest() override { Logging::Get().SetFilename(""); }

  const TempDir dir_;
};

TEST_F(LoggingTest, HoldsTheLast200LinesUntilThereIsADestination) {
  for (int i = 1; i <= 201; ++i) LOG_FILE << "line " << i << '.';
  Logging::Get().SetFilename(dir_.Path("log"));
  Logging::Get().SetFilename(dir_.Path("log"));

  EXPECT_THAT(ReadRawFile(dir_.Path("log")),
              AllOf(StartsWith(kMarker), Not(HasSubstr("line 1.")), HasSubstr("] line 2.\n"),
                    EndsWith("] line 201.\n")));
}

TEST_F(LoggingTest, FollowsTheDestinationAndAppends) {
  const std::string first = dir_.Write("first", "older\n");
  Logging::Get().SetFilename(first);
  // Constructing an exception is enough to log it.
  const Exception never_thrown("abc");
  Logging::Get().SetFilename(dir_.Path("missing/log"));
  // Unlike the lines held at the start, this one does not turn up in the next file.
  LOG_FILE << "lost";
  Logging::Get().SetFilename(dir_.Path("second"));
  EXPECT_EQ(StdoutOf([] { LOG_STDOUT << "shown"; }), "shown\n");

  EXPECT_THAT(ReadRawFile(first), AllOf(StartsWith("older\n"), EndsWith("] Exception: abc\n")));
  EXPECT_THAT(ReadRawFile(dir_.Path("second")),
              ContainsRegex(StrCat("^", kMarker, "[0-9]{4} [0-9:.]{15} [^ ]+ ",
                                   "[^ ]*logging_test.cc:[0-9]+] shown\n$")));
}

TEST_F(LoggingTest, StandardErrorGetsTheTextAndTheLogLine) {
  const std::string screen = StderrOf([] {
    Logging::Get().SetFilename("<stderr>");
    LOG_STDERR << "twice";
  });
  EXPECT_THAT(screen, AllOf(StartsWith(kMarker), HasSubstr("\ntwice\n"), EndsWith("] twice\n")));
}

TEST(FormatTime, PadsEveryField) {
  std::tm local{};
  strptime("2024-01-02 14:03:09", "%Y-%m-%d %T", &local);
  // A negative value makes mktime() work out daylight saving itself, so the local time converts
  // back unchanged.
  local.tm_isdst = -1;
  const auto time = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(FormatTime(time + std::chrono::microseconds(5)), "0102 14:03:09.000005");
}

}  // namespace
}  // namespace tyxlab
