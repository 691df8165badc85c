// The option registry of one mode. Components declare their options in it (see optionid.h); values
// then arrive from the configuration file, the command line and UCI, and are checked on the way in.
//
// Defaults and given values are two dictionaries, the first the parent of the second. Contexts,
// such as self-play's "player1", are sub-dictionaries of the values. Only the mode's main thread
// may use the parser.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/optionid.h"
#include "utils/optionsdict.h"

namespace tyxlab {

enum class FlagsOutcome { kApplied, kHelpShown, kRefused };

class OptionsParser {
 public:
  // A declared option. Its kinds are in option_kinds.h.
  class Option;

  OptionsParser();
  OptionsParser(const OptionsParser&) = delete;
  OptionsParser& operator=(const OptionsParser&) = delete;
  ~OptionsParser();

  // Each declares an option and returns its default, for a mode that wants another. Options are
  // listed in the order of their declaration, and of two with one name the first gets the value.
  int& Add(const IntOptionId& id);
  float& Add(const FloatOptionId& id);
  bool& Add(const BoolOptionId& id);
  std::string& Add(const StringOptionId& id);
  std::string& Add(const ChoiceOptionId& id) { return Add(id, id.choices) = id.initial; }
  // For an option whose choices are known only at run time. The caller assigns its default.
  std::string& Add(const OptionId& id, std::vector<std::string> choices);

  // A hidden option can be set, but is listed only on request.
  void HideOption(const OptionId& id);

  OptionsDict* AddContext(const std::string& name) { return values_.AddSubdict(name); }

  OptionsDict* GetMutableDefaults() { return &defaults_; }
  // A context is a path such as "player1.white"; the empty one means the values themselves.
  OptionsDict* GetMutableOptions(std::string_view context = "");
  const OptionsDict& GetOptionsDict(std::string_view context = "") {
    return *GetMutableOptions(context);
  }

  // An unknown argument, a bad value and an unknown context are each reported and refused. The
  // arguments before the refused one stay applied.
  [[nodiscard]] FlagsOutcome ProcessFlags(const std::vector<std::string>& arguments);

  // Applies the configuration file's arguments and then the command line's. Returns the exit status
  // if the mode must end without running, after the help screen or a refusal.
  [[nodiscard]] std::optional<int> ProcessAllFlags();

  // The "option name ..." lines, which show the current values as the defaults.
  std::vector<std::string> ListOptionsUci() const;

  // Throws an Exception for an unknown name or context, or a bad value.
  void SetUciOption(std::string_view name, const std::string& value, std::string_view context = "");

 private:
  template <typename Kind, typename... Arguments>
  typename Kind::ValueType& Declare(const OptionId& id, Arguments... arguments);

  void ShowHiddenOptions();
  // `flag` is "context.name=value", with or without the context and the value.
  bool ApplyLongFlag(std::string_view flag);
  // The number of arguments used, the flag's own included; zero when no option has the letter.
  int ApplyShortFlag(char letter, const std::string& next_argument);
  std::string HelpScreen() const;

  std::vector<std::unique_ptr<Option>> options_;
  OptionsDict defaults_;
  OptionsDict& values_;
};

}  // namespace tyxlab
