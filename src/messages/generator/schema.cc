/*
 * Turns .proto text into a Schema by recursive descent in one pass. Parse hands each top-level
 * message to ParseMessage, which calls itself for nested ones and leaves the rest to ParseEnum and
 * ParseField. They read through Peek, Accept, Expect and Take, which share the unread text and the
 * line count. Finished types enter a table by full name, where later fields find their kind and
 * C++ type. The first error throws and ends the parse.
 */
#include "messages/generator/schema.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <stdexcept>

namespace tyxlab::generator {
namespace {

struct Type {
  Kind kind;
  std::string cpp_name;
};

// A dot counts, so a qualified type such as Outer.Inner is one token. The unsigned parameter keeps
// negative values from std::isalnum.
bool IsWordCharacter(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {}

  Schema Parse() {
    for (const char* token : {"syntax", "=", "\"", "proto2", "\"", ";", "package"}) Expect(token);
    Schema schema;
    schema.package = Take();
    Expect(";");
    while (!Peek().empty()) {
      Expect("message");
      schema.messages.push_back(ParseMessage("", ""));
    }
    return schema;
  }

 private:
  // A scope is the enclosing messages' names, each followed by "." or, for C++, by "::".
  Message ParseMessage(const std::string& outer_scope, const std::string& outer_cpp_scope) {
    Message message;
    message.name = Take();
    const std::string scope = outer_scope + message.name + ".";
    const std::string cpp_scope = outer_cpp_scope + message.name + "::";
    Expect("{");
    // At the end of the text nothing matches, so ParseField's Expect throws and an unclosed
    // message cannot loop forever.
    while (!Accept("}")) {
      if (Accept("message")) {
        message.messages.push_back(ParseMessage(scope, cpp_scope));
      } else if (Accept("enum")) {
        const std::string& name = message.enums.emplace_back(ParseEnum()).name;
        types_[scope + name] = {Kind::kEnum, cpp_scope + name};
      } else {
        message.fields.push_back(ParseField(scope, message.fields));
      }
    }
    // Entered only after the body, so a field inside cannot resolve to the message that is still
    // being parsed.
    types_[outer_scope + message.name] = {Kind::kMessage, outer_cpp_scope + message.name};
    return message;
  }

  Enum ParseEnum() {
    Enum result;
    result.name = Take();
    Expect("{");
    while (!Accept("}")) result.enumerators.push_back({Take(), ParseAssignedNumber()});
    return result;
  }

  Field ParseField(const std::string& scope, const std::vector<Field>& earlier) {
    const bool repeated = Accept("repeated");
    if (!repeated) Expect("optional");
    const Type& type = Resolve(Take(), scope);
    // Braced initializers run left to right, so the name is taken before the number.
    const Field field{Take(), ParseAssignedNumber(), repeated, type.kind, type.cpp_name};
    for (const Field& other : earlier) {
      if (other.number == field.number) Fail(field.name + " has the number of " + other.name);
    }
    return field;
  }

  int ParseAssignedNumber() {
    Expect("=");
    const std::string digits = Take();
    const char* const end = digits.data() + digits.size();
    int number = 0;
    const auto result = std::from_chars(digits.data(), end, number);
    // The whole token must be a number that fits: 12a leaves ptr short of the end, and a value too
    // large for int sets ec.
    if (result.ec != std::errc() || result.ptr != end) Fail("expected a number");
    Expect(";");
    return number;
  }

  // Looks in the innermost scope first.
  const Type& Resolve(const std::string& name, std::string scope) const {
    while (!types_.contains(scope + name)) {
      if (scope.empty()) Fail("unknown type " + name);
      // Drops the innermost name: "A.B." becomes "A.B" and then "A.", while "A." becomes empty,
      // since npos + 1 is zero.
      scope.pop_back();
      scope.erase(scope.rfind('.') + 1);
    }
    return types_.at(scope + name);
  }

  // The next word or punctuation mark; empty at the end of the text.
  std::string_view Peek() {
    SkipBlanksAndComments();
    const auto word_end = std::find_if_not(rest_.begin(), rest_.end(), IsWordCharacter);
    // Punctuation gives a word of length zero, so the minimum of one takes the mark itself. On
    // empty text substr still returns nothing.
    return rest_.substr(0, std::max<size_t>(word_end - rest_.begin(), 1));
  }

  void SkipBlanksAndComments() {
    for (bool in_comment = false; !rest_.empty(); rest_.remove_prefix(1)) {
      if (rest_.front() == '\n') {
        ++line_;
        in_comment = false;
      } else if (rest_.starts_with("//")) {
        in_comment = true;
      } else if (!in_comment && !std::isspace(static_cast<unsigned char>(rest_.front()))) {
        return;
      }
    }
  }

  std::string Take() {
    const std::string_view token = Peek();
    if (token.empty()) Fail("unexpected end of file");
    rest_.remove_prefix(token.size());
    return std::string(token);
  }

  bool Accept(std::string_view token) {
    if (Peek() != token) return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  void Expect(const std::string& token) {
    if (!Accept(token)) Fail("expected " + token);
  }

  [[noreturn]] void Fail(const std::string& problem) const {
    throw std::runtime_error(std::to_string(line_) + ": " + problem);
  }

  // The unread part of the caller's text, which must outlive the parser. Take copies its tokens,
  // so the Schema does not depend on it.
  std::string_view rest_;
  int line_ = 1;
  // The types defined so far, by their full names.
  std::map<std::string, Type> types_ = {
      {"uint32", {Kind::kUint32, "uint32_t"}},    {"int64", {Kind::kInt64, "int64_t"}},
      {"fixed32", {Kind::kFixed32, "uint32_t"}},  {"float", {Kind::kFloat, "float"}},
      {"string", {Kind::kString, "std::string"}}, {"bytes", {Kind::kString, "std::string"}},
  };
};

}  // namespace

Schema ParseSchema(std::string_view text) { return Parser(text).Parse(); }

}  // namespace tyxlab::generator
