// The Protocol Buffers wire format, and the base of the classes that the build generates from
// net.proto and onnx.proto. The base splits bytes into fields; a generated class says which field
// goes to which member, and ignores the rest.
//
// For a field `x`, a generated class has:
//   optional number or enum   x()  has_x()  clear_x()  set_x(value)
//   optional string or bytes  x()  has_x()  clear_x()  set_x(text)  mutable_x()
//   optional message          x()  has_x()  clear_x()  mutable_x()
//   repeated                  x()  x(index)  x_size()  mutable_x()  add_x() or add_x(value)
// An absent field reads as zero or empty. mutable_x() and add_x() return pointers, and the former
// makes the field present. An enum `E` comes with E_Name(code) and E_AllValues, and a field of that
// type may hold any code.

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// Some systems define these in <sys/types.h>, where they would clash with EngineVersion's fields.
#undef major
#undef minor

namespace tyxlab {

class ProtoMessage {
 public:
  virtual ~ProtoMessage() = default;

  virtual void Clear() = 0;

  // The fields that are present, by ascending number. Lists are never packed.
  virtual std::string OutputAsString() const = 0;

  // Numbers and strings replace what the message holds, lists grow and sub-messages merge. Throws
  // Exception on malformed bytes, and keeps whatever came before the fault.
  void MergeFromString(std::string_view bytes);

  // Clears the message, then merges.
  void ParseFromString(std::string_view bytes);

 protected:
  // MergeFromString calls the one for the field's wire type: varint, 64 bits, 32 bits or
  // length-delimited.
  virtual void SetVarInt(int /*field*/, uint64_t /*value*/) {}
  virtual void SetInt64(int /*field*/, uint64_t /*value*/) {}
  virtual void SetInt32(int /*field*/, uint32_t /*value*/) {}
  virtual void SetString(int /*field*/, std::string_view /*value*/) {}

  static void AppendVarInt(int field, uint64_t value, std::string* out);
  static void AppendInt32(int field, uint32_t value, std::string* out);
  static void AppendString(int field, std::string_view value, std::string* out);
};

}  // namespace tyxlab
