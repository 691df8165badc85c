/*
 * Pins down the bytes that the generated message classes write and accept. Bytes turns hex text
 * into a string, Parse builds a message from it, and ExpectWireForm compares a message with its
 * bytes in both directions. The later tests feed the parser repeated, unknown, overlong and broken
 * input.
 */
#include "messages/proto_message.h"

#include <gmock/gmock.h>

#include <sstream>
#include <type_traits>

#include "messages/net.pb.h"
#include "messages/onnx.pb.h"
#include "support/matchers.h"

namespace tyxlab {
namespace {

using namespace pbtyxlab;
using testing::ElementsAre;

// Growing a list of blocks must not copy their weights.
static_assert(std::is_nothrow_move_constructible_v<Weights::Residual>);

// Reads numbers separated by blanks, so the extra spaces that group the fields in the tests do no
// harm.
std::string Bytes(const std::string& hex) {
  std::istringstream in(hex);
  std::string bytes;
  for (int byte; in >> std::hex >> byte;) bytes += static_cast<char>(byte);
  return bytes;
}

template <typename Message>
Message Parse(const std::string& hex) {
  Message message;
  message.ParseFromString(Bytes(hex));
  return message;
}

template <typename Message>
void ExpectWireForm(const Message& message, const std::string& hex) {
  EXPECT_EQ(message.OutputAsString(), Bytes(hex));
  EXPECT_EQ(Parse<Message>(hex).OutputAsString(), Bytes(hex));
}

TEST(ProtoMessage, WritesOnlyPresentFieldsEvenWhenTheyAreEmpty) {
  Net net;
  ExpectWireForm(net, "");
  // The bytes nest: 22 04 opens field 4 with four bytes, 12 02 opens field 2 inside it with two,
  // and 08 01 sets field 1 to 1.
  net.mutable_format()->mutable_network_format()->set_input(NetworkFormat::InputFormat{1});
  ExpectWireForm(net, "22 04 12 02 08 01");
  net.mutable_weights();
  net.set_note("");
  net.set_magic(0x3a7);
  net.mutable_min_version()->set_patch(0);
  ExpectWireForm(net, "0D A7 03 00 00  12 00  1A 02 18 00  22 04 12 02 08 01  52 00");

  net.clear_format();
  // Reading an absent message gives an empty one, and doesn't make it present.
  EXPECT_FALSE(net.format().has_network_format());
  net.Clear();
  ExpectWireForm(net, "");
  EXPECT_EQ(net.magic(), 0u);
}

TEST(ProtoMessage, WritesEachKindOfValue) {
  Weights::Layer layer;
  layer.set_min_value(-1.0f);
  layer.set_max_value(1.0f);
  layer.set_params(Bytes("00 00 FF FF"));
  ExpectWireForm(layer, "0D 00 00 80 BF  15 00 00 80 3F  1A 04 00 00 FF FF");

  Format format;
  // An enumerator of -1 is written as 32 bits, which takes five bytes and not the ten of a 64-bit
  // -1 below.
  format.set_weights_encoding(Format::Encoding{-1});
  ExpectWireForm(format, "08 FF FF FF FF 0F");

  AttributeProto attribute;
  attribute.set_type(AttributeProto::INTS);
  attribute.set_doc_string("d");
  // 300 is 2 * 128 + 44, which gives the bytes AC 02.
  attribute.add_tensors()->add_dims(300);
  attribute.add_strings("a");
  attribute.add_ints(-1);
  attribute.add_ints(2);
  attribute.add_floats(2.0f);
  ExpectWireForm(attribute,
                 "3D 00 00 00 40  40 FF FF FF FF FF FF FF FF FF 01  40 02  4A 01 61 "
                 "52 03 08 AC 02  6A 01 64  A0 01 07");
}

TEST(ProtoMessage, WritesFieldsByAscendingNumber) {
  // The tags stand for fields 36, 28, 24, 25 and 3; for instance A2 02 is 290, or 36 * 8 + 2.
  EXPECT_EQ(Parse<Weights>("A2 02 00  E0 01 08  C0 01 00  CA 01 00  1A 00").OutputAsString(),
            Bytes("1A 00  C0 01 00  CA 01 00  E0 01 08  A2 02 00"));
}

TEST(ProtoMessage, MergesRepeatedOccurrences) {
  auto net = Parse<Net>("12 01 61  1A 04 08 01 10 02  12 01 62  1A 02 10 05");
  EXPECT_EQ(net.note(), "b");
  EXPECT_EQ(net.min_version().major(), 1u);
  // The second occurrence sets only the minor version, so the major one from the first stays.
  EXPECT_EQ(net.min_version().minor(), 5u);

  net.MergeFromString(Bytes("52 03 DA 01 00  52 08 DA 01 02 12 00 DA 01 00"));
  EXPECT_EQ(net.note(), "b");
  // One encoder comes from the first weights and two from the second, as lists are joined.
  ASSERT_EQ(net.weights().encoder_size(), 3u);
  EXPECT_TRUE(net.weights().encoder(1).has_ln1_gammas());

  // Unlike merging, parsing clears the message first, even for empty input.
  net.ParseFromString("");
  EXPECT_EQ(net.OutputAsString(), "");
}

TEST(ProtoMessage, SkipsUnknownFieldsAndForeignWireTypes) {
  // Fields 6 to 9 are unknown. Field 1 is known, but 08 announces a varint where magic takes four
  // fixed bytes, so it is skipped too.
  const auto net = Parse<Net>("30 01  39 01 02 03 04 05 06 07 08  42 01 FF  4D 01 02 03 04  08 05");
  EXPECT_EQ(net.OutputAsString(), "");
  EXPECT_THAT(Parse<TensorProto>("0A 02 03 04  08 05").dims(), ElementsAre(5));
}

TEST(ProtoMessage, KeepsTheLowBitsOfALongVarInt) {
  // The last byte adds 16 * 2^28 = 2^32, which falls outside 32 bits and leaves 5.
  EXPECT_EQ(Parse<EngineVersion>("08 85 80 80 80 10").major(), 5u);
  // Bit 63 comes from the lowest bit of FE, which is 0; the higher bits are dropped.
  EXPECT_EQ(Parse<AttributeProto>("18 81 80 80 80 80 80 80 80 80 FE FF 7F").i(), 1);
}

TEST(ProtoMessage, RejectsMalformedBytes) {
  const struct {
    const char* message;
    std::vector<const char*> inputs;
  } kCases[] = {
      {"The file seems truncated.", {"80", "08", "08 80", "12", "1A 01 08"}},
      {"The file is truncated.",
       {"0D", "0D 01 02 03", "09 01 02 03 04 05 06 07", "12 02 61",
        "12 FF FF FF FF FF FF FF FF FF 01 61"}},
      {"The file seems to be unparseable.", {"0B", "0C", "7E", "7F", "52 01 0B"}},
  };
  for (const auto& [message, inputs] : kCases) {
    // The last input, 52 01 0B, hides the bad wire type inside the weights, so the error has to
    // come out of a nested message.
    for (const char* hex : inputs) EXPECT_THAT([&] { Parse<Net>(hex); }, Raises(message)) << hex;
  }
}

TEST(ProtoMessage, ListsAndNamesEnumerators) {
  EXPECT_THAT(NetworkFormat::InputFormat_AllValues, ElementsAre(0, 1, 2, 3, 4, 132, 5, 133));
  EXPECT_EQ(OnnxModel::DataType_Name(16), "BFLOAT16");
  // A number without a name is shown with its type instead.
  EXPECT_EQ(NetworkFormat::InputFormat_Name(6), "InputFormat(6)");
  EXPECT_EQ(Format::Encoding_Name(Parse<Format>("08 FF FF FF FF 0F").weights_encoding()),
            "Encoding(-1)");
}

}  // namespace
}  // namespace tyxlab
