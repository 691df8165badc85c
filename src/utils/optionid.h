// The records that describe options. The component that reads an option defines one constant, which
// holds everything there is to say about it:
//
//   constexpr IntOptionId kThreadsOptionId{
//       {"threads", "Threads", "Number of (CPU) worker threads to use.", 't'},
//       {.min = 1, .max = 128, .initial = 2}};
//
//   parser->Add(kThreadsOptionId);
//   const int threads = dict.Get(kThreadsOptionId);
//
// The record's address is the option's identity: two records with one flag are two options. So a
// record in a header must be `inline`.

#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace tyxlab {

struct OptionId {
  constexpr OptionId(std::string_view long_flag, std::string_view uci_option,
                     std::string_view help_text, char short_flag = '\0')
      : long_flag(long_flag),
        uci_option(uci_option),
        help_text(help_text),
        short_flag(short_flag) {}
  OptionId(const OptionId&) = delete;
  OptionId& operator=(const OptionId&) = delete;

  const std::string_view long_flag;   // Without the leading "--".
  const std::string_view uci_option;  // Empty when the option is not offered over UCI.
  const std::string_view help_text;
  const char short_flag;  // Zero when there is none.
};

template <typename Number>
struct NumberOptionId : OptionId {
  using ValueType = Number;
  // The bounds are inclusive, and hold for what the user sets, not for the default.
  struct {
    Number min;
    Number max;
    Number initial;
  } range;
};

using IntOptionId = NumberOptionId<int>;
using FloatOptionId = NumberOptionId<float>;

// The upper bound of an int option that needs none of its own: the largest number of nine digits.
inline constexpr int kLargestCount = 999'999'999;

struct BoolOptionId : OptionId {
  using ValueType = bool;
  bool initial;
};

struct StringOptionId : OptionId {
  using ValueType = std::string;
  std::string_view initial;
};

struct ChoiceOptionId : OptionId {
  using ValueType = std::string;
  std::vector<std::string> choices;
  std::string_view initial;
};

// A record that knows the type of its value.
template <typename Id>
concept TypedOptionId = std::derived_from<Id, OptionId> && requires {
  typename Id::ValueType;
};

}  // namespace tyxlab
