/*
 * Translates between wire bytes and calls on single fields. MergeFromString reads a tag, takes the
 * value that its wire type calls for and passes it to the matching virtual Set function; the
 * Append functions write a tag and then the value. The readers shorten the view they are given, so
 * its front is the current position.
 */
#include "messages/proto_message.h"

#include "utils/exception.h"
#include "utils/little_endian.h"

namespace tyxlab {
namespace {

// A field starts with a varint tag: its number, above the three bits of its wire type.
enum WireType { kVarInt = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };
constexpr int kWireTypeBits = 3;
constexpr uint64_t kWireTypeMask = (1 << kWireTypeBits) - 1;

// Each byte of a varint carries seven bits, lowest first, and says whether another byte follows.
constexpr uint8_t kMoreFollows = 0x80;
constexpr int kGroupBits = 7;

// Takes a varint of any length off the front of `bytes`. Bits beyond the 64th are lost.
uint64_t ReadVarInt(std::string_view& bytes) {
  uint64_t result = 0;
  // The bytes AC 02 give 44 + 2 * 128 = 300. The multiplier wraps to zero after ten bytes, where a
  // growing shift count would become undefined.
  for (uint64_t multiplier = 1; !bytes.empty(); multiplier <<= kGroupBits) {
    const uint8_t byte = bytes.front();
    bytes.remove_prefix(1);
    result += (byte & ~kMoreFollows) * multiplier;
    if (!(byte & kMoreFollows)) return result;
  }
  throw Exception("The file seems truncated.");
}

std::string_view ReadBytes(std::string_view& bytes, uint64_t count) {
  // Checked before the cut, because substr would quietly return fewer bytes.
  if (count > bytes.size()) throw Exception("The file is truncated.");
  const std::string_view taken = bytes.substr(0, count);
  bytes.remove_prefix(count);
  return taken;
}

template <typename T>
T ReadFixed(std::string_view& bytes) {
  return LoadLittleEndian<T>(ReadBytes(bytes, sizeof(T)).data());
}

void WriteVarInt(uint64_t value, std::string* out) {
  for (; value >= kMoreFollows; value >>= kGroupBits) {
    // The cast keeps the low eight bits: 300 is written as AC, then 02.
    out->push_back(static_cast<char>(value | kMoreFollows));
  }
  out->push_back(static_cast<char>(value));
}

void WriteTag(int field, WireType type, std::string* out) {
  // Field 3 with a length-delimited value gives 3 << 3 | 2 = 26. Widening first keeps large field
  // numbers from overflowing int.
  WriteVarInt(static_cast<uint64_t>(field) << kWireTypeBits | type, out);
}

}  // namespace

void ProtoMessage::MergeFromString(std::string_view bytes) {
  while (!bytes.empty()) {
    const uint64_t tag = ReadVarInt(bytes);
    const int field = static_cast<int>(tag >> kWireTypeBits);
    // Each case consumes the value even if the Set function ignores the field, so the next tag is
    // found.
    switch (tag & kWireTypeMask) {
      case kVarInt:
        SetVarInt(field, ReadVarInt(bytes));
        break;
      case kFixed64:
        SetInt64(field, ReadFixed<uint64_t>(bytes));
        break;
      case kLengthDelimited:
        // The length comes off the front before ReadBytes cuts the value, which is a view into the
        // input and not a copy.
        SetString(field, ReadBytes(bytes, ReadVarInt(bytes)));
        break;
      case kFixed32:
        SetInt32(field, ReadFixed<uint32_t>(bytes));
        break;
      default:
        throw Exception("The file seems to be unparseable.");
    }
  }
}

void ProtoMessage::ParseFromString(std::string_view bytes) {
  // The bytes must not lie in this message's own strings, which are cleared before the reading
  // starts.
  Clear();
  MergeFromString(bytes);
}

void ProtoMessage::AppendVarInt(int field, uint64_t value, std::string* out) {
  WriteTag(field, kVarInt, out);
  WriteVarInt(value, out);
}

void ProtoMessage::AppendInt32(int field, uint32_t value, std::string* out) {
  WriteTag(field, kFixed32, out);
  // Lowest byte first, whatever the machine's own order.
  for (size_t i = 0; i < sizeof(value); ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

void ProtoMessage::AppendString(int field, std::string_view value, std::string* out) {
  WriteTag(field, kLengthDelimited, out);
  WriteVarInt(value.size(), out);
  out->append(value);
}

}  // namespace tyxlab
