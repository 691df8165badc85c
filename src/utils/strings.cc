/*
 * Joins, splits, trims and compares text; the trimming functions return views into their
 * argument's characters, which must outlive them.
 */
#include "utils/strings.h"

#include <algorithm>

namespace tyxlab {

std::string StrJoin(const std::vector<std::string>& pieces, std::string_view delimiter) {
  std::string text;
  for (const std::string& piece : pieces) {
    // Compares addresses, not text, so a later piece equal to the first still gets its delimiter.
    if (&piece != &pieces.front()) text += delimiter;
    text += piece;
  }
  return text;
}

std::vector<std::string> StrSplitAtWhitespace(std::string_view text) {
  std::vector<std::string> words;
  for (size_t begin = text.find_first_not_of(kWhitespace); begin != text.npos;) {
    const size_t end = text.find_first_of(kWhitespace, begin);
    words.emplace_back(text.substr(begin, end - begin));
    // After the last word end may be npos; the search then finds nothing and the loop stops.
    begin = text.find_first_not_of(kWhitespace, end);
  }
  return words;
}

std::vector<std::string> StrSplit(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  while (true) {
    const size_t end = text.find(delimiter);
    pieces.emplace_back(text.substr(0, end));
    if (end == text.npos) return pieces;
    text.remove_prefix(end + delimiter.size());
  }
}

std::string_view StrTrim(std::string_view text) {
  const size_t begin = text.find_first_not_of(kWhitespace);
  if (begin == text.npos) return {};
  return StrTrimEnd(text.substr(begin));
}

std::string_view StrTrimEnd(std::string_view text) {
  // For blank text npos + 1 wraps to 0, which gives an empty view.
  return text.substr(0, text.find_last_not_of(kWhitespace) + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiToLower, AsciiToLower);
}

}  // namespace tyxlab
