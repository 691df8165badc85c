/*
 * Drives an options parser from input to output: flags and UCI options go in, and the resulting
 * values, error text, help and UCI listing are compared with exact expectations. The constants
 * describe an option of each of five types plus a hidden one, and the fixture registers them in
 * the order the help shows them. The program path is held by CommandLine rather than the parser,
 * so the fixture sets it anew for each test. Values persist in the parser, so successive calls
 * within a test build on each other.
 */
#include "utils/optionsparser.h"

#include "support/matchers.h"
#include "utils/commandline.h"

namespace tyxlab {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::StartsWith;

constexpr IntOptionId kThreadsId{{"threads", "Threads", "Worker threads.", 't'},
                                 {.min = 1, .max = 128, .initial = 2}};
constexpr FloatOptionId kFactorId{
    {"factor", "Factor",
     "A help text that is long enough to be wrapped, since its first line has room for just eighty "
     "characters.\nA paragraph."},
    {.min = 0.0f, .max = 1e9f, .initial = 1.745f}};
constexpr BoolOptionId kVerboseId{{"verbose", "Verbose", "Say more.", 'v'}, false};
constexpr StringOptionId kPathId{{"path", "", "A path.", 'w'}, ""};
const ChoiceOptionId kBackendId{{"backend", "Backend", "A backend."}, {"blas", "eigen"}, "blas"};
constexpr StringOptionId kExpertId{{"expert", "Expert", "Hidden."}, "x"};

class OptionsParserTest : public testing::Test {
 protected:
  OptionsParserTest() {
    StartAs("tyx");
    parser_.Add(kThreadsId);
    parser_.Add(kFactorId);
    parser_.Add(kVerboseId);
    parser_.Add(kPathId);
    parser_.Add(kBackendId);
    parser_.Add(kExpertId);
    parser_.HideOption(kExpertId);
    // Makes "player.white" a valid prefix for flags, while "player.black" stays unknown.
    parser_.AddContext("player")->AddSubdict("white");
  }

  // An argument count of 1 passes the program path alone, with no flags.
  static void StartAs(const char* path) { CommandLine::Init(1, &path); }

  void Apply(const std::vector<std::string>& arguments) {
    EXPECT_EQ(parser_.ProcessFlags(arguments), FlagsOutcome::kApplied);
  }

  OptionsParser parser_;
  // Refers to the dictionary of parser_, so it must be declared after it. It also reflects later
  // changes without being fetched again.
  const OptionsDict& values_ = parser_.GetOptionsDict();
};

TEST_F(OptionsParserTest, AppliesEveryFormOfFlag) {
  EXPECT_THAT([&] { values_.EnsureExists(kPathId); }, Raises("The flag --path must be specified."));
  // A short flag takes the next argument as its value, even one that looks like a flag, so -w
  // receives "--a=b". A leading space and plus sign are accepted in " +7", and the tail of 1.5x is
  // dropped. The no- prefix goes after the context name.
  Apply({"-v", "-t", " +7", "--factor=1.5x", "-w", "--a=b", "--player.white.threads=3",
         "--player.no-verbose=true", "--expert"});
  EXPECT_TRUE(values_.Get(kVerboseId));
  EXPECT_EQ(values_.Get(kThreadsId), 7);
  EXPECT_EQ(values_.Get(kFactorId), 1.5f);
  EXPECT_EQ(values_.Get(kPathId), "--a=b");
  EXPECT_EQ(values_.Get(kExpertId), "");
  EXPECT_EQ(parser_.GetOptionsDict("player.white").Get(kThreadsId), 3);
  // Nothing was set on white itself; it inherits false from player, while the root keeps true.
  EXPECT_FALSE(parser_.GetOptionsDict("player.white").Get(kVerboseId));

  // The short form flips the current value, so -v after --verbose ends at false.
  Apply({"--verbose", "-v"});
  EXPECT_FALSE(values_.Get(kVerboseId));
}

TEST_F(OptionsParserTest, RefusesBadValuesWithTheirMessageAlone) {
  // A space is refused after a number, though accepted before it. 4294967298 is 2^32 + 2, which
  // would pass as 2 if cut to 32 bits. The 20-digit value is reported as out of range despite its
  // tail. "-t" takes the following --help as its value, which is no number.
  const struct {
    const char* flag;
    const char* message;
  } kCases[] = {
      {"--threads=129", "Flag '--threads' must be between 1 and 128."},
      {"--threads=7 ", "Flag '--threads' value is invalid."},
      {"-t", "Flag '--threads' value is invalid."},
      {"--threads=4294967298", "Flag '--threads' is out of range."},
      {"--threads=99999999999999999999x", "Flag '--threads' is out of range."},
      {"--factor=-0.5", "Flag '--factor' must be between 0 and 1e+09."},
      {"--factor=abc", "invalid value abc"},
      {"--factor=nan", "invalid value nan"},
      {"--factor=1e50", "out of range value 1e50"},
      {"--verbose=1", "Flag '--verbose' must be either 'true' or 'false'."},
      {"--backend=Blas", "Flag '--backend' must be one of the following values: blas eigen."},
      {"--player.black.threads=1", "Subdictionary not found: black"},
  };
  for (const auto& test : kCases) {
    const std::string screen = StderrOf([&] {
      // The --help after the bad flag must neither rescue the call nor add to the error text.
      EXPECT_EQ(parser_.ProcessFlags({test.flag, "--help"}), FlagsOutcome::kRefused);
    });
    EXPECT_EQ(screen, test.message + std::string("\n")) << test.flag;
  }
  // None of the refused values for threads was stored.
  EXPECT_EQ(values_.Get(kThreadsId), 2);
}

TEST_F(OptionsParserTest, RefusesUnknownArguments) {
  const struct {
    const char* argument;
    std::string complaint;
  } kCases[] = {
      {"--no-threads=3", "flag: --no-threads=3.\n"},
      {"--", "flag: --.\n"},
      {"-x", "flag: -x.\n"},
      {"-tt", "argument: -tt.\n\n"},
  };
  for (const auto& test : kCases) {
    const std::string screen = StderrOf([&] {
      // Here --help comes first, and the later mistake still wins over it.
      EXPECT_EQ(parser_.ProcessFlags({"--help", test.argument}), FlagsOutcome::kRefused);
    });
    EXPECT_EQ(screen, "Unknown command line " + test.complaint + "For help run:\n  tyx --help\n");
  }
}

TEST_F(OptionsParserTest, HelpShowsTheDefaults) {
  CommandLine::RegisterMode("uci", "Play");
  const std::string screen = StdoutOf([&] {
    // The help reports the default of 2 for threads, not the 4 given beside -h.
    EXPECT_EQ(parser_.ProcessFlags({"-h", "--threads=4"}), FlagsOutcome::kHelpShown);
  });
  // Compared character for character, so column widths, blank lines and the wrapping of the long
  // text all count. The line break inside that text starts a new paragraph, and the hidden option
  // has no entry in the flag list.
  EXPECT_EQ(screen, R"(Usage: tyx [<mode>] [flags...]

Available modes. A help for a mode: tyx <mode> --help
  uci        Play

Allowed command line flags for current mode:
  -h,  --help  Show help and exit.

       --show-hidden
               Show hidden options. Use with --help.

  -t,  --threads=1..128
               Worker threads.
               [UCI: Threads  DEFAULT: 2  MIN: 1  MAX: 128]

       --factor=0..1e+09
               A help text that is long enough to be wrapped, since its first line has room for
               just eighty characters.
               A paragraph.
               [UCI: Factor  DEFAULT: 1.745  MIN: 0  MAX: 1e+09]

  -v,  --[no-]verbose
               Say more.
               [UCI: Verbose  DEFAULT: false]

  -w,  --path=STRING
               A path.

       --backend=CHOICE
               A backend.
               [UCI: Backend  DEFAULT: blas  VALUES: blas,eigen]


Flags can be defined per context (one of: player), for example:
       --player.expert=(value)
)");
}

TEST_F(OptionsParserTest, UciListsAndSetsCurrentValues) {
  // Option names match regardless of case.
  parser_.SetUciOption("tHREADS", "4");
  // The listing shows the current 4 as the default, unlike the help. UCI has no floating point
  // type, so Factor is sent as a string. The path and expert options are not listed.
  EXPECT_THAT(parser_.ListOptionsUci(),
              ElementsAre("option name Threads type spin default 4 min 1 max 128",
                          "option name Factor type string default 1.745000",
                          "option name Verbose type check default false",
                          "option name Backend type combo default blas var blas var eigen"));
  EXPECT_THAT([&] { parser_.SetUciOption("Verbose", ""); }, Raises(StartsWith("Flag '--verbose'")));
  EXPECT_THAT([&] { parser_.SetUciOption("Hash", "1"); }, Raises("Unknown option: Hash"));
  EXPECT_THAT([&] { parser_.SetUciOption("", "1"); }, Raises("Unknown option: "));
}

TEST_F(OptionsParserTest, TheProgramPathCanRevealHiddenOptions) {
  // A hidden option can still be set by name.
  parser_.SetUciOption("Expert", "y");
  StartAs("profiles/tyx");
  // No flag asks for hidden options; only the program path has changed.
  Apply({});
  EXPECT_THAT(parser_.ListOptionsUci(), Contains("option name Expert type string default y"));
}

}  // namespace
}  // namespace tyxlab
