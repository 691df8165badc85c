#include "utils/option_kinds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

using Option = OptionsParser::Option;

bool Option::ProcessLongFlag(std::string_view flag, const std::string& value,
                             OptionsDict* dict) const {
  if (flag != id_.long_flag) return false;
  SetValue(value, dict);
  return true;
}

bool Option::ProcessShortFlag(char, OptionsDict*) const { return false; }

bool Option::ProcessShortFlagWithValue(char letter, const std::string& value,
                                       OptionsDict* dict) const {
  if (!HasShortFlag(letter)) return false;
  SetValue(value, dict);
  return true;
}

void Option::Refuse(const std::string& complaint) const {
  throw Exception(StrCat("Flag '--", id_.long_flag, "' ", complaint, '.'));
}

void StringOption::SetValue(const std::string& text, OptionsDict* dict) const {
  dict->Set(id(), text);
}

std::string StringOption::GetOptionString(const OptionsDict& dict) const {
  return "type string default " + dict.Get<std::string>(id());
}

Option::Help StringOption::GetHelp(const OptionsDict& dict) const {
  return {StrCat(id().long_flag, "=STRING"), dict.Get<std::string>(id())};
}

template <typename Number>
void NumberOption<Number>::SetVal(OptionsDict* dict, Number value) const {
  if (value < min_ || value > max_) Refuse(StrCat("must be between ", min_, " and ", max_));
  dict->Set(id(), value);
}

template <typename Number>
Option::Help NumberOption<Number>::GetHelp(const OptionsDict& dict) const {
  return {StrCat(id().long_flag, '=', min_, "..", max_),
          StrCat(dict.Get<Number>(id()), "  MIN: ", min_, "  MAX: ", max_)};
}

template class NumberOption<int>;
template class NumberOption<float>;

void IntOption::SetValue(const std::string& text, OptionsDict* dict) const {
  SetVal(dict, ValidateIntString(text));
}

int IntOption::ValidateIntString(const std::string& text) const {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE) Refuse("is out of range");
  if (text.empty() || end != text.c_str() + text.size()) Refuse("value is invalid");
  if (!std::in_range<int>(value)) Refuse("is out of range");
  return static_cast<int>(value);
}

std::string IntOption::GetOptionString(const OptionsDict& dict) const {
  return StrCat("type spin default ", dict.Get<int>(id()), " min ", min_, " max ", max_);
}

void FloatOption::SetValue(const std::string& text, OptionsDict* dict) const {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text.c_str(), &end);
  // Not-a-number would pass any range check.
  if (end == text.c_str() || std::isnan(value)) throw Exception("invalid value " + text);
  if (errno == ERANGE) throw Exception("out of range value " + text);
  SetVal(dict, value);
}

// UCI has no type for fractions.
std::string FloatOption::GetOptionString(const OptionsDict& dict) const {
  return StrCat("type string default ", std::fixed, dict.Get<float>(id()));
}

void BoolOption::SetValue(const std::string& text, OptionsDict* dict) const {
  dict->Set(id(), ValidateBoolString(text));
}

bool BoolOption::ValidateBoolString(const std::string& text) const {
  if (text != "true" && text != "false") Refuse("must be either 'true' or 'false'");
  return text == "true";
}

bool BoolOption::ProcessLongFlag(std::string_view flag, const std::string& value,
                                 OptionsDict* dict) const {
  if (flag == StrCat("no-", id().long_flag)) {
    dict->Set(id(), false);
    return true;
  }
  return Option::ProcessLongFlag(flag, value.empty() ? "true" : value, dict);
}

bool BoolOption::ProcessShortFlag(char letter, OptionsDict* dict) const {
  if (!HasShortFlag(letter)) return false;
  dict->Set(id(), !dict->Get<bool>(id()));
  return true;
}

std::string BoolOption::GetOptionString(const OptionsDict& dict) const {
  return StrCat("type check default ", std::boolalpha, dict.Get<bool>(id()));
}

Option::Help BoolOption::GetHelp(const OptionsDict& dict) const {
  return {StrCat("[no-]", id().long_flag), StrCat(std::boolalpha, dict.Get<bool>(id()))};
}

void ChoiceOption::SetValue(const std::string& text, OptionsDict* dict) const {
  if (std::ranges::find(choices_, text) == choices_.end()) {
    Refuse("must be one of the following values:" + EachChoiceAfter(" "));
  }
  dict->Set(id(), text);
}

std::string ChoiceOption::GetOptionString(const OptionsDict& dict) const {
  return "type combo default " + dict.Get<std::string>(id()) + EachChoiceAfter(" var ");
}

Option::Help ChoiceOption::GetHelp(const OptionsDict& dict) const {
  return {StrCat(id().long_flag, "=CHOICE"),
          dict.Get<std::string>(id()) + "  VALUES: " + StrJoin(choices_, ",")};
}

std::string ChoiceOption::EachChoiceAfter(std::string_view prefix) const {
  std::string text;
  for (const std::string& choice : choices_) text.append(prefix).append(choice);
  return text;
}

}  // namespace tyxlab
