// The five kinds of declared option: how each reads a value from text, and how it presents itself
// on the help screen and to a UCI interface. Only the options parser uses them.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/optionsparser.h"

namespace tyxlab {

class OptionsParser::Option {
 public:
  // What a kind adds to the option's names on the help screen.
  struct Help {
    std::string flag_text;
    std::string default_text;
  };

  explicit Option(const OptionId& id) : id_(id) {}
  virtual ~Option() = default;

  const OptionId& id() const { return id_; }
  bool hidden() const { return hidden_; }
  void set_hidden(bool hidden) { hidden_ = hidden; }

  // Throws an Exception, and stores nothing, when the text is no value of this option.
  virtual void SetValue(const std::string& text, OptionsDict* dict) const = 0;

  // Each returns whether the flag was this option's.
  virtual bool ProcessLongFlag(std::string_view flag, const std::string& value,
                               OptionsDict* dict) const;
  virtual bool ProcessShortFlag(char letter, OptionsDict* dict) const;
  bool ProcessShortFlagWithValue(char letter, const std::string& value, OptionsDict* dict) const;

  // The UCI description, from "type" on.
  virtual std::string GetOptionString(const OptionsDict& dict) const = 0;
  virtual Help GetHelp(const OptionsDict& dict) const = 0;

 protected:
  bool HasShortFlag(char letter) const { return letter != '\0' && letter == id_.short_flag; }
  [[noreturn]] void Refuse(const std::string& complaint) const;

 private:
  const OptionId& id_;
  bool hidden_ = false;
};

class StringOption : public OptionsParser::Option {
 public:
  using ValueType = std::string;
  using Option::Option;

  void SetValue(const std::string& text, OptionsDict* dict) const override;
  std::string GetOptionString(const OptionsDict& dict) const override;
  Help GetHelp(const OptionsDict& dict) const override;
};

template <typename Number>
class NumberOption : public OptionsParser::Option {
 public:
  using ValueType = Number;
  NumberOption(const OptionId& id, Number min, Number max) : Option(id), min_(min), max_(max) {}

  Help GetHelp(const OptionsDict& dict) const override;

 protected:
  void SetVal(OptionsDict* dict, Number value) const;

  const Number min_;
  const Number max_;
};

extern template class NumberOption<int>;
extern template class NumberOption<float>;

class IntOption : public NumberOption<int> {
 public:
  using NumberOption::NumberOption;

  void SetValue(const std::string& text, OptionsDict* dict) const override;
  std::string GetOptionString(const OptionsDict& dict) const override;

 private:
  int ValidateIntString(const std::string& text) const;
};

class FloatOption : public NumberOption<float> {
 public:
  using NumberOption::NumberOption;

  void SetValue(const std::string& text, OptionsDict* dict) const override;
  std::string GetOptionString(const OptionsDict& dict) const override;
};

class BoolOption : public OptionsParser::Option {
 public:
  using ValueType = bool;
  using Option::Option;

  void SetValue(const std::string& text, OptionsDict* dict) const override;
  // The bare flag means true, and the flag after "no-" false.
  bool ProcessLongFlag(std::string_view flag, const std::string& value,
                       OptionsDict* dict) const override;
  // Toggles the value.
  bool ProcessShortFlag(char letter, OptionsDict* dict) const override;
  std::string GetOptionString(const OptionsDict& dict) const override;
  Help GetHelp(const OptionsDict& dict) const override;

 private:
  bool ValidateBoolString(const std::string& text) const;
};

class ChoiceOption : public OptionsParser::Option {
 public:
  using ValueType = std::string;
  ChoiceOption(const OptionId& id, std::vector<std::string> choices)
      : Option(id), choices_(std::move(choices)) {}

  void SetValue(const std::string& text, OptionsDict* dict) const override;
  std::string GetOptionString(const OptionsDict& dict) const override;
  Help GetHelp(const OptionsDict& dict) const override;

 private:
  std::string EachChoiceAfter(std::string_view prefix) const;

  const std::vector<std::string> choices_;
};

}  // namespace tyxlab
