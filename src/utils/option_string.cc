// The parser of option strings:
//
//   list  = [item {"," item} [","]]
//   item  = name "=" value  |  name  |  [name] "(" list ")"
//   name  = identifier | quoted string
//   value = integer | float | identifier | quoted string

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "utils/exception.h"
#include "utils/optionsdict.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

class Lexer {
 public:
  // Error messages show these numbers.
  enum TokenType {
    kInteger = 0,
    kFloat = 1,
    kString = 2,
    kIdentifier = 3,
    kOpen = 4,
    kClose = 5,
    kComma = 6,
    kEquals = 7,
    kEnd = 8,
  };

  explicit Lexer(std::string_view input) : input_(input) { Next(); }

  TokenType token() const { return token_; }
  int int_value() const { return int_value_; }
  float float_value() const { return float_value_; }
  const std::string& text() const { return text_; }

  void Next() {
    position_ = std::min(input_.find_first_not_of(kWhitespace, position_), input_.size());
    token_offset_ = position_;
    token_ = position_ == input_.size() ? kEnd : ReadToken();
  }

  [[noreturn]] void RaiseError(std::string_view reason) const {
    throw Exception(StrCat("Unable to parse config at offset ", token_offset_, ": ", input_, " (",
                           reason, ")"));
  }

 private:
  static constexpr std::pair<char, TokenType> kCharacters[] = {
      {',', kComma}, {'(', kOpen}, {')', kClose}, {'=', kEquals}};
  static constexpr std::string_view kNumberChars = "0123456789-.";
  static constexpr std::string_view kAllowedChars = "+-1234567890.eExX";
  static constexpr std::string_view kFloatChars = ".eE";
  static constexpr std::string_view kAllowedPunctuation = "_-./";

  static bool IsOneOf(char c, std::string_view set) { return set.find(c) != set.npos; }

  TokenType ReadToken() {
    const char first = input_[position_];
    for (const auto& [character, token] : kCharacters) {
      if (first != character) continue;
      ++position_;
      return token;
    }
    if (IsOneOf(first, kNumberChars)) return ReadNumber();
    if (first == '\'' || first == '"') return ReadString();
    if (IsAsciiLetter(first) || first == '/') return ReadIdentifier();
    RaiseError("Unable to parse token");
  }

  template <typename Predicate>
  void ReadWhile(Predicate belongs) {
    while (position_ < input_.size() && belongs(input_[position_])) ++position_;
    text_ = input_.substr(token_offset_, position_ - token_offset_);
  }

  TokenType ReadNumber() {
    ReadWhile([](char c) { return IsOneOf(c, kAllowedChars); });
    try {
      if (text_.find_first_of(kFloatChars) != text_.npos) {
        float_value_ = std::stof(text_);
        return kFloat;
      }
      int_value_ = std::stoi(text_);
      return kInteger;
    } catch (const std::logic_error&) {
      RaiseError("Unable to parse number");
    }
  }

  TokenType ReadString() {
    const size_t begin = position_ + 1;
    const size_t end = input_.find(input_[position_], begin);
    if (end == input_.npos) {
      token_offset_ = input_.size();
      RaiseError("String is not closed at end of line");
    }
    text_ = input_.substr(begin, end - begin);
    position_ = end + 1;
    return kString;
  }

  TokenType ReadIdentifier() {
    ReadWhile([](char c) {
      return IsAsciiLetter(c) || IsAsciiDigit(c) || IsOneOf(c, kAllowedPunctuation);
    });
    return kIdentifier;
  }

  const std::string_view input_;
  size_t position_ = 0;
  size_t token_offset_ = 0;
  TokenType token_ = kEnd;
  int int_value_ = 0;
  float float_value_ = 0.0f;
  std::string text_;
};

class Parser {
 public:
  explicit Parser(std::string_view input) : lexer_(input) {}

  void ParseAll(OptionsDict* dict) {
    ParseList(dict, 0);
    EnsureToken(Lexer::kEnd);
  }

 private:
  // Far beyond any use, and far from what overflows a stack.
  static constexpr int kMaxDepth = 100;

  void EnsureToken(Lexer::TokenType token) const {
    if (lexer_.token() != token) lexer_.RaiseError(StrCat("Expected token #", token));
  }

  bool Accept(Lexer::TokenType token) {
    if (lexer_.token() != token) return false;
    lexer_.Next();
    return true;
  }

  void ParseList(OptionsDict* dict, int depth) {
    int unnamed_groups = 0;
    do {
      std::string key;
      if (lexer_.token() == Lexer::kString || lexer_.token() == Lexer::kIdentifier) {
        key = lexer_.text();
        lexer_.Next();
      } else if (lexer_.token() == Lexer::kOpen) {
        do {
          key = StrCat('[', unnamed_groups++, ']');
        } while (dict->HasSubdict(key));
      } else {
        return;
      }

      if (Accept(Lexer::kEquals)) {
        ParseValue(dict, key);
      } else {
        ParseGroup(dict->AddSubdict(key), depth + 1);
      }
    } while (Accept(Lexer::kComma));
  }

  void ParseValue(OptionsDict* dict, const std::string& key) {
    const Lexer::TokenType token = lexer_.token();
    const std::string& text = lexer_.text();
    if (token == Lexer::kInteger) {
      dict->Set(key, lexer_.int_value());
    } else if (token == Lexer::kFloat) {
      dict->Set(key, lexer_.float_value());
    } else if (token == Lexer::kIdentifier && (text == "true" || text == "false")) {
      dict->Set(key, text == "true");
    } else if (token == Lexer::kIdentifier || token == Lexer::kString) {
      dict->Set(key, text);
    } else {
      lexer_.RaiseError("Expected value");
    }
    lexer_.Next();
  }

  void ParseGroup(OptionsDict* group, int depth) {
    if (depth > kMaxDepth) lexer_.RaiseError("Groups are nested too deeply");
    if (!Accept(Lexer::kOpen)) return;
    ParseList(group, depth);
    EnsureToken(Lexer::kClose);
    lexer_.Next();
  }

  Lexer lexer_;
};

}  // namespace

void OptionsDict::AddSubdictFromString(std::string_view text) { Parser(text).ParseAll(this); }

}  // namespace tyxlab
