// A parsed .proto file. The generator knows the part of proto2 that Tyx's schemas use: nested
// messages and enums, optional and repeated fields, and line comments. A type must be defined
// before it is used, which also rules out recursive messages, and so bounds the parser's depth.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tyxlab::generator {

enum class Kind { kUint32, kInt64, kFixed32, kFloat, kString, kEnum, kMessage };

struct Field {
  std::string name;
  int number = 0;
  bool repeated = false;
  Kind kind = Kind::kUint32;
  // The C++ type of one value.
  std::string type;
};

struct Enumerator {
  std::string name;
  int value = 0;
};

struct Enum {
  std::string name;
  std::vector<Enumerator> enumerators;
};

struct Message {
  std::string name;
  std::vector<Enum> enums;
  std::vector<Message> messages;
  std::vector<Field> fields;
};

struct Schema {
  std::string package;
  std::vector<Message> messages;
};

// Throws std::runtime_error, whose text starts with the line number.
Schema ParseSchema(std::string_view text);

}  // namespace tyxlab::generator
