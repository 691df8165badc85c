/*
 * Turns text from the configuration file, the command line and UCI into option values, and lists
 * the options as text. Declare appends an option to options_ and returns its slot in defaults_;
 * flags and UCI settings then search options_ in order and let the matching option write into
 * values_ or a context below it. A flag is matched only against options already declared, so
 * declarations and contexts must come before ProcessFlags.
 */
#include "utils/optionsparser.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "utils/commandline.h"
#include "utils/configfile.h"
#include "utils/exception.h"
#include "utils/logging.h"
#include "utils/option_kinds.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr size_t kHelpColumn = 15;
constexpr size_t kHelpWidth = 80;

// Fills lines greedily. Each paragraph starts a new line, so an empty one leaves a blank line, and
// a word longer than kHelpWidth stays whole on its own line.
std::vector<std::string> WrapHelp(std::string_view help) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : StrSplit(help, "\n")) {
    lines.emplace_back();
    for (const std::string& word : StrSplit(paragraph, " ")) {
      std::string& line = lines.back();
      if (line.empty()) {
        line = word;
      } else if (line.size() + 1 + word.size() <= kHelpWidth) {
        line += ' ' + word;
      } else {
        lines.push_back(word);
      }
    }
  }
  return lines;
}

// One entry of the help screen.
std::string FormatFlag(const OptionId& id, const OptionsParser::Option::Help& help) {
  const std::string new_line = '\n' + std::string(kHelpColumn, ' ');
  std::string entry = StrCat("  ", id.short_flag ? StrCat('-', id.short_flag, ",  ") : "     ",
                             "--", help.flag_text);
  // The flag part "  -h,  --help" has 13 characters and gets 2 spaces; one of 15 or more moves the
  // text to the next line, so a gap always remains.
  entry += entry.size() < kHelpColumn ? std::string(kHelpColumn - entry.size(), ' ') : new_line;
  entry += StrJoin(WrapHelp(id.help_text), new_line);

  std::vector<std::string> facts;
  if (!id.uci_option.empty()) facts.push_back(StrCat("UCI: ", id.uci_option));
  if (!help.default_text.empty()) facts.push_back("DEFAULT: " + help.default_text);
  if (!facts.empty()) entry += new_line + '[' + StrJoin(facts, "  ") + ']';
  return entry + "\n\n";
}

FlagsOutcome RefuseArgument(const std::string& complaint) {
  LOG_STDERR << complaint;
  LOG_STDERR << "For help run:\n  " << CommandLine::BinaryName() << " --help";
  return FlagsOutcome::kRefused;
}

FlagsOutcome RefuseFlag(const std::string& flag) {
  return RefuseArgument("Unknown command line flag: " + flag + '.');
}

}  // namespace

// values_ refers into defaults_, so defaults_ must stay declared before it in the class.
OptionsParser::OptionsParser() : values_(*defaults_.AddSubdict("values")) {}

// Defined here because the unique_ptrs can delete an Option only where its type is complete, and
// the header merely declares it.
OptionsParser::~OptionsParser() = default;

template <typename Kind, typename... Arguments>
typename Kind::ValueType& OptionsParser::Declare(const OptionId& id, Arguments... arguments) {
  options_.push_back(std::make_unique<Kind>(id, std::move(arguments)...));
  // The reference is to the default, so assigning through it leaves values_ untouched.
  return defaults_.GetMutable<typename Kind::ValueType>(id);
}

int& OptionsParser::Add(const IntOptionId& id) {
  return Declare<IntOption>(id, id.range.min, id.range.max) = id.range.initial;
}

float& OptionsParser::Add(const FloatOptionId& id) {
  return Declare<FloatOption>(id, id.range.min, id.range.max) = id.range.initial;
}

bool& OptionsParser::Add(const BoolOptionId& id) { return Declare<BoolOption>(id) = id.initial; }

std::string& OptionsParser::Add(const StringOptionId& id) {
  return Declare<StringOption>(id) = id.initial;
}

std::string& OptionsParser::Add(const OptionId& id, std::vector<std::string> choices) {
  return Declare<ChoiceOption>(id, std::move(choices));
}

void OptionsParser::HideOption(const OptionId& id) {
  for (const auto& option : options_) {
    // Compares addresses, so the caller must pass the very object it declared the option with; an
    // equal copy matches nothing and is ignored.
    if (&option->id() == &id) return option->set_hidden(true);
  }
}

void OptionsParser::ShowHiddenOptions() {
  for (const auto& option : options_) option->set_hidden(false);
}

OptionsDict* OptionsParser::GetMutableOptions(std::string_view context) {
  OptionsDict* dict = &values_;
  // Needed because StrSplit turns an empty text into one empty piece, which would be looked up as
  // a sub-dictionary.
  if (context.empty()) return dict;
  for (const std::string& name : StrSplit(context, ".")) dict = dict->GetMutableSubdict(name);
  return dict;
}

FlagsOutcome OptionsParser::ProcessFlags(const std::vector<std::string>& arguments) {
  // Interfaces often cannot pass flags, so renaming the program also shows the hidden options.
  if (CommandLine::BinaryName().find("pro") != std::string::npos) ShowHiddenOptions();

  // Help waits until the loop ends, so --show-hidden works on either side of --help, and a bad
  // argument after --help is still refused.
  bool help_wanted = false;
  try {
    for (size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (argument == "--show-hidden") {
        ShowHiddenOptions();
      } else if (argument == "-h" || argument == "--help") {
        help_wanted = true;
      } else if (argument.starts_with("--")) {
        if (!ApplyLongFlag(argument.substr(2))) return RefuseFlag(argument);
      } else if (argument.size() == 2 && argument[0] == '-') {
        const int used =
            ApplyShortFlag(argument[1], i + 1 < arguments.size() ? arguments[i + 1] : "");
        if (used == 0) return RefuseFlag(argument);
        // The loop's own step covers the flag; a flag that used 2 arguments skips 1 more, its
        // value.
        i += used - 1;
      } else {
        return RefuseArgument("Unknown command line argument: " + argument + ".\n");
      }
    }
  } catch (const Exception& error) {
    // A bad value or context, whose message says all.
    LOG_STDERR << error.what();
    return FlagsOutcome::kRefused;
  }
  if (!help_wanted) return FlagsOutcome::kApplied;
  std::cout << HelpScreen() << std::flush;
  return FlagsOutcome::kHelpShown;
}

std::optional<int> OptionsParser::ProcessAllFlags() {
  FlagsOutcome outcome = ProcessFlags(ConfigFile::Arguments());
  // Runs only if the file's arguments were all applied: a refusal or --help there ends the mode
  // before the command line is read.
  if (outcome == FlagsOutcome::kApplied) outcome = ProcessFlags(CommandLine::Arguments());
  if (outcome == FlagsOutcome::kApplied) return std::nullopt;
  return outcome == FlagsOutcome::kHelpShown ? EXIT_SUCCESS : EXIT_FAILURE;
}

bool OptionsParser::ApplyLongFlag(std::string_view flag) {
  std::string_view name = flag;
  std::string_view context;
  std::string value;
  // Cut at the first '=' before looking for dots, so that a dot in the value, as in
  // "player1.white.name=0.5", is not taken for a context. That leaves the context "player1.white",
  // the name "name" and the value "0.5".
  if (const size_t equals = name.find('='); equals != name.npos) {
    value = name.substr(equals + 1);
    name = name.substr(0, equals);
  }
  if (const size_t dot = name.rfind('.'); dot != name.npos) {
    context = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  for (const auto& option : options_) {
    const std::string_view long_flag = option->id().long_flag;
    // The "no-" stays in the name passed on, so the option can tell the two forms apart. The
    // context is looked up only after a match.
    if (name == long_flag || (name.starts_with("no-") && name.substr(3) == long_flag)) {
      return option->ProcessLongFlag(name, value, GetMutableOptions(context));
    }
  }
  return false;
}

int OptionsParser::ApplyShortFlag(char letter, const std::string& next_argument) {
  for (const auto& option : options_) {
    if (option->ProcessShortFlag(letter, &values_)) return 1;
    if (option->ProcessShortFlagWithValue(letter, next_argument, &values_)) {
      // An empty next_argument may mean there is none, so only the flag itself is counted.
      return next_argument.empty() ? 1 : 2;
    }
  }
  return 0;
}

std::string OptionsParser::HelpScreen() const {
  const std::string& program = CommandLine::BinaryName();
  std::ostringstream screen;
  screen << "Usage: " << program << " [<mode>] [flags...]\n"
         << "\nAvailable modes. A help for a mode: " << program << " <mode> --help\n";
  for (const auto& [name, description] : CommandLine::Modes()) {
    screen << "  " << std::left << std::setw(10) << name << ' ' << description << '\n';
  }

  screen << "\nAllowed command line flags for current mode:\n";
  for (const OptionId& id :
       {OptionId("help", "", "Show help and exit.", 'h'),
        OptionId("show-hidden", "", "Show hidden options. Use with --help.")}) {
    screen << FormatFlag(id, {std::string(id.long_flag), ""});
  }
  for (const auto& option : options_) {
    // Given defaults_, not values_, so flags passed beside --help do not change the defaults
    // shown.
    if (!option->hidden()) screen << FormatFlag(option->id(), option->GetHelp(defaults_));
  }

  const std::vector<std::string> contexts = values_.ListSubdicts();
  if (!contexts.empty() && !options_.empty()) {
    screen << "\nFlags can be defined per context (one of: " << StrJoin(contexts, ", ")
           << "), for example:\n       --" << contexts.front() << '.'
           << options_.back()->id().long_flag << "=(value)\n";
  }
  return screen.str();
}

std::vector<std::string> OptionsParser::ListOptionsUci() const {
  std::vector<std::string> lines;
  for (const auto& option : options_) {
    const std::string_view name = option->id().uci_option;
    if (name.empty() || option->hidden()) continue;
    lines.push_back(StrCat("option name ", name, ' ', option->GetOptionString(values_)));
  }
  return lines;
}

void OptionsParser::SetUciOption(std::string_view name, const std::string& value,
                                 std::string_view context) {
  for (const auto& option : options_) {
    // Options without a UCI name have an empty one, which an empty request would otherwise match.
    if (!name.empty() && EqualsIgnoringCase(name, option->id().uci_option)) {
      return option->SetValue(value, GetMutableOptions(context));
    }
  }
  throw Exception(StrCat("Unknown option: ", name));
}

}  // namespace tyxlab
