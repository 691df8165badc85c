#include "messages/generator/emitter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tyxlab::generator {
namespace {

// One of ProtoMessage's pairs of a Set and an Append function.
struct Wire {
  std::string_view suffix;
  std::string_view value_type;
};
constexpr Wire kVarInt = {"VarInt", "uint64_t"};
constexpr Wire kInt32 = {"Int32", "uint32_t"};
constexpr Wire kString = {"String", "std::string_view"};

// How a kind of field travels: `decode` makes a field's value of the wire's `value`, and `encode`
// makes the wire's of the field's `value`. A message is merged, so it has no `decode`.
struct Coding {
  const Wire* wire;
  std::string_view decode;
  std::string_view encode;
};

Coding CodingOf(Kind kind) {
  switch (kind) {
    case Kind::kUint32:
    case Kind::kEnum:
      return {&kVarInt, "static_cast<$type>(static_cast<uint32_t>(value))",
              "static_cast<uint32_t>(value)"};
    case Kind::kInt64:
      return {&kVarInt, "static_cast<int64_t>(value)", "static_cast<uint64_t>(value)"};
    case Kind::kFixed32:
      return {&kInt32, "value", "value"};
    case Kind::kFloat:
      return {&kInt32, "std::bit_cast<float>(value)", "std::bit_cast<uint32_t>(value)"};
    case Kind::kString:
      return {&kString, "value", "value"};
    case Kind::kMessage:
      return {&kString, "", "value.OutputAsString()"};
  }
  throw std::logic_error("unknown kind of field");
}

// Replaces the placeholders in the order given, so a replacement may contain later ones.
std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string text(pattern);
  for (const auto& [key, value] : values) {
    for (size_t at = text.find(key); at != text.npos; at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

bool IsNumber(const Field& field) {
  return field.kind != Kind::kString && field.kind != Kind::kMessage;
}

std::string Fill(std::string_view pattern, const Field& field) {
  const Coding coding = CodingOf(field.kind);
  return Fill(pattern, {{"$decode", coding.decode},
                        {"$encode", coding.encode},
                        {"$wire", coding.wire->suffix},
                        {"$argument", IsNumber(field) ? "$type" : "std::string_view"},
                        {"$result", IsNumber(field) ? "$type" : "const $type&"},
                        {"$type", field.type},
                        {"$number", std::to_string(field.number)},
                        {"$name", field.name}});
}

std::string Indented(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c != '\n' && (result.empty() || result.back() == '\n')) result += "  ";
    result += c;
  }
  return result;
}

std::string Accessors(const Field& field) {
  const bool is_message = field.kind == Kind::kMessage;
  std::string pattern;
  if (field.repeated) {
    pattern = R"(
const std::vector<$type>& $name() const { return $name_; }
$result $name(size_t index) const { return $name_[index]; }
size_t $name_size() const { return $name_.size(); }
std::vector<$type>* mutable_$name() { return &$name_; }
$type* add_$name() { return &$name_.emplace_back(); }
)";
    if (!is_message) {
      pattern += "$type* add_$name($argument value) { return &$name_.emplace_back(value); }\n";
    }
    return Fill(pattern, field);
  }
  pattern = R"(
$result $name() const { return $name_; }
bool has_$name() const { return has_$name_; }
void clear_$name() { has_$name_ = false; $name_ = $type(); }
)";
  if (!is_message) {
    pattern += "void set_$name($argument value) { has_$name_ = true; $name_ = value; }\n";
  }
  if (!IsNumber(field)) {
    pattern += "$type* mutable_$name() { has_$name_ = true; return &$name_; }\n";
  }
  return Fill(pattern, field);
}

std::string Members(const Field& field) {
  if (field.repeated) return Fill("std::vector<$type> $name_;\n", field);
  return Fill("bool has_$name_ = false;\n$type $name_{};\n", field);
}

// The cases of the message's Set function for one wire type; empty when it needs none.
std::string ReadCases(const Message& message, const Wire* wire) {
  std::string cases;
  for (const Field& field : message.fields) {
    if (CodingOf(field.kind).wire != wire) continue;
    const char* const store = field.kind == Kind::kMessage
                                  ? (field.repeated ? "add_$name()->MergeFromString(value)"
                                                    : "mutable_$name()->MergeFromString(value)")
                                  : (field.repeated ? "add_$name($decode)" : "set_$name($decode)");
    cases += Fill(Fill("    case $number: $store; break;\n", {{"$store", store}}), field);
  }
  return cases;
}

std::string SetterSignature(const Wire* wire) {
  return Fill("Set$wire(int field, $type value)",
              {{"$wire", wire->suffix}, {"$type", wire->value_type}});
}

std::string WriteStatements(std::vector<Field> fields) {
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.number < b.number; });
  std::string statements;
  for (const Field& field : fields) {
    statements += Fill(field.repeated ? "  for (const auto& value : $name_) "
                                      : "  if (const auto& value = $name_; has_$name_) ",
                       field);
    statements += Fill("Append$wire($number, $encode, &out);\n", field);
  }
  return statements;
}

std::string DeclareEnum(const Enum& type) {
  std::string enumerators;
  std::string names;
  for (const auto& [name, value] : type.enumerators) {
    enumerators += "  " + name + " = " + std::to_string(value) + ",\n";
    names += "  " + name + ",\n";
  }
  return Fill(R"(
enum $enum : int32_t {
$values};
static constexpr std::array $enum_AllValues = {
$names};
static std::string $enum_Name(int32_t code);
)",
              {{"$enum", type.name}, {"$values", enumerators}, {"$names", names}});
}

std::string DefineEnum(const Enum& type, const std::string& owner) {
  std::string cases;
  for (const Enumerator& enumerator : type.enumerators) {
    cases += Fill("    case $name: return \"$name\";\n", {{"$name", enumerator.name}});
  }
  return Fill(R"code(
std::string $class::$enum_Name(int32_t code) {
  switch (code) {
$cases  }
  return "$enum(" + std::to_string(code) + ")";
}
)code",
              {{"$class", owner}, {"$enum", type.name}, {"$cases", cases}});
}

std::string DeclareClass(const Message& message) {
  std::string interface;
  for (const Enum& type : message.enums) interface += DeclareEnum(type);
  for (const Message& nested : message.messages) interface += DeclareClass(nested);
  for (const Field& field : message.fields) interface += Accessors(field);

  std::string members;
  for (const Wire* wire : {&kVarInt, &kInt32, &kString}) {
    if (ReadCases(message, wire).empty()) continue;
    members += "void " + SetterSignature(wire) + " override;\n";
  }
  for (const Field& field : message.fields) members += Members(field);

  return Fill(R"(
class $class final : public tyxlab::ProtoMessage {
 public:$interface
  void Clear() override;
  std::string OutputAsString() const override;

 private:
$members};
)",
              {{"$class", message.name},
               {"$interface", Indented(interface)},
               {"$members", Indented(members)}});
}

std::string DefineClass(const Message& message, const std::string& scope) {
  const std::string name = scope + message.name;
  std::string code;
  for (const Enum& type : message.enums) code += DefineEnum(type, name);
  for (const Message& nested : message.messages) code += DefineClass(nested, name + "::");
  code += Fill(R"(
void $class::Clear() { *this = $class(); }

std::string $class::OutputAsString() const {
  std::string out;
$statements  return out;
}
)",
               {{"$class", name}, {"$statements", WriteStatements(message.fields)}});
  for (const Wire* wire : {&kVarInt, &kInt32, &kString}) {
    const std::string cases = ReadCases(message, wire);
    if (cases.empty()) continue;
    code += Fill("\nvoid $class::$signature {\n  switch (field) {\n$cases  }\n}\n",
                 {{"$class", name}, {"$signature", SetterSignature(wire)}, {"$cases", cases}});
  }
  return code;
}

std::string File(const Schema& schema, const std::string& stem, std::string_view includes,
                 std::string_view body) {
  return Fill(
      R"(// Generated from $stem.proto. Do not edit.
$includes
namespace $package {
$body
}  // namespace $package
)",
      {{"$includes", includes}, {"$stem", stem}, {"$package", schema.package}, {"$body", body}});
}

}  // namespace

std::string EmitHeader(const Schema& schema, const std::string& stem) {
  constexpr std::string_view kIncludes = R"(
#pragma once

#include <array>
#include <vector>

#include "messages/proto_message.h"
)";
  std::string body;
  for (const Message& message : schema.messages) body += DeclareClass(message);
  return File(schema, stem, kIncludes, body);
}

std::string EmitSource(const Schema& schema, const std::string& stem) {
  constexpr std::string_view kIncludes = R"(
#include "messages/$stem.pb.h"

#include <bit>
)";
  std::string body;
  for (const Message& message : schema.messages) body += DefineClass(message, "");
  return File(schema, stem, kIncludes, body);
}

}  // namespace tyxlab::generator
