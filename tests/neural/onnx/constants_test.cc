/*
 * Checks the rounding of float to binary16, the little-endian raw data of ONNX constants and the
 * reordering of stored weights. The weight test derives its half-precision expectation from
 * FloatToBinary16, so a failure of the rounding test should be looked at first.
 */
#include "neural/onnx/constants.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>

namespace tyxlab {
namespace {

using namespace std::string_literals;

float Below(float value) { return std::nextafter(value, 0.0f); }
float Above(float value) { return std::nextafter(value, INFINITY); }

TEST(Binary16, RoundsToNearestWithTiesToEven) {
  // The smallest binary16 step is 2^-24, so 3 * 2^-25 is 1.5 steps and 5 * 2^-25 is 2.5, and both
  // ties go to the even 2. At the top, 65520 lies halfway between 65504 and 65536 and becomes
  // infinity. A NaN keeps its top mantissa bits and gains the quiet bit.
  const struct {
    float value;
    uint16_t bits;
  } kCases[] = {
      {0.0f, 0},
      {1e-40f, 0},
      {0x1p-25f, 0},
      {Above(0x1p-25f), 0x0001},
      {3 * 0x1p-25f, 0x0002},
      {5 * 0x1p-25f, 0x0002},
      {Below(2047 * 0x1p-25f), 0x03ff},
      {2047 * 0x1p-25f, 0x0400},
      {0x1p-14f, 0x0400},
      {1 / std::sqrt(32.0f), 0x31a8},
      {Below(1.0f), 0x3c00},
      {1 + 0x1p-11f, 0x3c00},
      {Above(1 + 0x1p-11f), 0x3c01},
      {1 + 3 * 0x1p-11f, 0x3c02},
      {65504.0f, 0x7bff},
      {Below(65520.0f), 0x7bff},
      {65520.0f, 0x7c00},
      {1e30f, 0x7c00},
      {INFINITY, 0x7c00},
      {std::bit_cast<float>(0x7f800001), 0x7e00},
      {std::bit_cast<float>(0x7f82a000), 0x7e15},
  };
  for (const auto& [value, bits] : kCases) {
    EXPECT_EQ(FloatToBinary16(value), bits) << std::hexfloat << value;
    EXPECT_EQ(FloatToBinary16(-value), bits | 0x8000) << std::hexfloat << value;
  }
}

TEST(OnnxConst, WritesLittleEndianElements) {
  EXPECT_EQ(Int32OnnxConst({0x01020304, -2}).GetRawData(), "\4\3\2\1\xfe\xff\xff\xff");
  // The s suffix keeps the zero bytes, at which a plain literal would end.
  EXPECT_EQ(Int64OnnxConst({0x0102}, {1}).GetRawData(), "\2\1\0\0\0\0\0\0"s);
  EXPECT_EQ(FloatOnnxConst({1.0f}, {1}).GetRawData(), "\0\0\x80\x3f"s);
}

TEST(OnnxWeightsAdapter, PutsStoredAxesInTheModelsOrder) {
  const std::vector<float> stored = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The dims are those of the result, and stored axis s is its axis order[s]. For {2, 3, 2} with
  // {2, 0, 1} the stored data is 2 by 2 by 3, so a step along the last result axis skips 6 values,
  // along the first 3 and along the middle one 1.
  const struct {
    std::vector<int> dims, order;
    std::vector<float> expected;
  } kCases[] = {
      {{3, 4}, {}, stored},
      {{3, 4}, {0, 1}, stored},
      {{3, 4}, {1, 0}, {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11}},
      {{2, 3, 2}, {2, 0, 1}, {0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11}},
  };
  for (const auto& [dims, order, expected] : kCases) {
    std::vector<uint16_t> halves;
    for (const float value : expected) halves.push_back(FloatToBinary16(value));
    EXPECT_EQ(FloatOnnxWeightsAdapter(stored, dims, order).GetRawData(),
              FloatOnnxConst(expected).GetRawData());
    EXPECT_EQ(Float16OnnxWeightsAdapter(stored, dims, order).GetRawData(),
              Float16OnnxConst(halves).GetRawData());
  }
}

}  // namespace
}  // namespace tyxlab
