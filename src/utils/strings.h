// Building, splitting and comparing text. Everything here works on bytes and ignores the locale.

#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tyxlab {

inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char AsciiToLower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The values as a stream writes them, one after the other. Manipulators may be among them.
template <typename... Values>
std::string StrCat(const Values&... values) {
  std::ostringstream stream;
  (stream << ... << values);
  return std::move(stream).str();
}

std::string StrJoin(const std::vector<std::string>& pieces, std::string_view delimiter);

// The words between runs of white space; none of them is empty.
std::vector<std::string> StrSplitAtWhitespace(std::string_view text);

// The pieces between occurrences of a non-empty delimiter, empty pieces included.
std::vector<std::string> StrSplit(std::string_view text, std::string_view delimiter);

// The text without white space at either end, and without that at its end only.
std::string_view StrTrim(std::string_view text);
std::string_view StrTrimEnd(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tyxlab
