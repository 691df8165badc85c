/*
 * Starts the command line and the configuration file as a program would and checks which file is
 * found, which arguments it yields and what is said on stderr. Both keep their state outside the
 * fixture, so a test sees the latest Start. CommandLine::Init has to come first, because
 * ConfigFile::Init takes no arguments and finds the flags and the program's folder there.
 */
#include "utils/configfile.h"

#include <filesystem>

#include "support/matchers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "utils/commandline.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

class ConfigFileTest : public testing::Test {
 protected:
  // An empty --config loads nothing and clears the arguments that the last file left, so none
  // reach the next test.
  ~ConfigFileTest() override { Start({"--config="}); }

  // Starts as a program in the scratch folder would, and keeps what it says in `screen_`.
  bool Start(std::vector<std::string> arguments) {
    // The program's own path comes first, which makes the scratch folder the place beside the
    // program.
    arguments.insert(arguments.begin(), dir_.Path("tyx"));
    std::vector<const char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // on.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    CommandLine::Init(argv.size(), argv.data());
    bool may_go_on = false;
    screen_ = StderrOf([&] { may_go_on = ConfigFile::Init(); });
    return may_go_on;
  }

  const TempDir dir_;
  std::string screen_;
};

TEST_F(ConfigFileTest, IsLookedForBesideTheProgramAndThenAtHome) {
  const ScopedEnv home("HOME", dir_.path().c_str());
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(screen_, "");

  // The folder for settings under HOME depends on the platform, so the file is put in both places.
  dir_.Write(".config/tyx/tyx.config", "at=home");
  dir_.Write("Library/Preferences/tyx/tyx.config", "at=home");
  // A -c without a value is the same as no flag: the default places are searched.
  EXPECT_TRUE(Start({"-c"}));
  EXPECT_THAT(ConfigFile::Arguments(), ElementsAre("--at=home"));

  // Comments and blank lines are dropped, and spaces and the carriage return at the ends are cut,
  // but the space within "a b" stays. The last line needs no newline.
  const std::string beside = dir_.Write("tyx.config", "# Note\n\n weights=a b \r\n--threads=2");
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(screen_, "Found configuration file: " + beside + "\n");
  EXPECT_THAT(ConfigFile::Arguments(), ElementsAre("--weights=a b", "--threads=2"));

  EXPECT_TRUE(Start({"--config="}));
  EXPECT_THAT(ConfigFile::Arguments(), IsEmpty());
}

TEST_F(ConfigFileTest, PassesOverADirectoryInTheDefaultPlaces) {
  const ScopedEnv home("HOME", dir_.path().c_str());
  // With this variable unset, the search falls back to .config under HOME.
  const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  std::filesystem::create_directory(dir_.Path("tyx.config"));
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(screen_, "");
  EXPECT_THAT(ConfigFile::Arguments(), IsEmpty());

  const std::string at_home = dir_.Write(".config/tyx/tyx.config", "at=home");
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(screen_, "Found configuration file: " + at_home + "\n");
  EXPECT_THAT(ConfigFile::Arguments(), ElementsAre("--at=home"));
}

TEST_F(ConfigFileTest, RefusesUnreadableFilesAndShortFlags) {
  // A directory is passed over in the default places, but is an error when named outright.
  for (const std::string& path : {dir_.Path("missing"), dir_.path()}) {
    EXPECT_FALSE(Start({"--config=" + path}));
    EXPECT_EQ(screen_, "Could not open configuration file: " + path + "\n");
  }
  // The later flag wins, so the complaint is about the short flag in the second file and not about
  // the missing first one.
  EXPECT_FALSE(Start({"--config=missing", "-c", dir_.Write("short", "-t 2")}));
  EXPECT_THAT(screen_,
              EndsWith("Only '--' arguments are supported in the configuration file: '-t 2'.\n"));
  EXPECT_TRUE(Start({"-c", dir_.Write("empty", "")}));
}

TEST_F(ConfigFileTest, TheCommandLineWins) {
  static constexpr StringOptionId kFirstId{{"first", "", ""}, ""};
  static constexpr StringOptionId kSecondId{{"second", "", ""}, ""};
  OptionsParser parser;
  ConfigFile::PopulateOptions(&parser);
  parser.Add(kFirstId);
  parser.Add(kSecondId);

  ASSERT_TRUE(Start({"uci", "--first=line", "-c", dir_.Write("both", "first=file\nsecond=file")}));
  // A command that does not match is left in place, so the next call still finds uci.
  EXPECT_FALSE(CommandLine::ConsumeCommand("selfplay"));
  EXPECT_TRUE(CommandLine::ConsumeCommand("uci"));
  EXPECT_EQ(parser.ProcessAllFlags(), std::nullopt);
  // Both sources set first, and the command line's value is kept. Only the file sets second, so
  // its value gets through.
  EXPECT_EQ(parser.GetOptionsDict().Get(kFirstId), "line");
  EXPECT_EQ(parser.GetOptionsDict().Get(kSecondId), "file");
}

}  // namespace
}  // namespace tyxlab
