/*
 * Turns the elements of constant tensors into the raw bytes that an ONNX model stores. Network
 * weights are first put into the order of the model's axes, then rounded to 16 bits if need be,
 * and handed to a temporary GenericOnnxConst that writes them out. Nothing is cached, so each
 * GetRawData call repeats the work.
 */
#include "neural/onnx/constants.h"

#include <algorithm>
#include <bit>

namespace tyxlab {
namespace {

// Divides by 2^shift and rounds to the nearest whole number, ties to even.
uint32_t ShiftAndRound(uint32_t value, int shift) {
  // The quotient's last bit settles a tie: with a shift of 2, 6 becomes (6 + 1 + 1) >> 2 = 2 and
  // 10 becomes (10 + 1 + 0) >> 2 = 2. The shift must be at least 1.
  const uint32_t just_under_half = (1u << (shift - 1)) - 1;
  const uint32_t is_odd = (value >> shift) & 1;
  return (value + just_under_half + is_odd) >> shift;
}

// Positive floats are ordered as their bits are, so the ranges can be told apart on the bits.
uint32_t MagnitudeToBinary16(uint32_t bits) {
  constexpr int kMantissaBits = 23;
  constexpr int kDroppedBits = kMantissaBits - 10;
  constexpr uint32_t kLeadingOne = 1u << kMantissaBits;
  constexpr uint32_t kFloatInfinity = 0xffu << kMantissaBits;
  constexpr uint32_t kBiasDifference = (127u - 15) << kMantissaBits;
  constexpr uint32_t kSmallestNormal = std::bit_cast<uint32_t>(0x1p-14f);
  constexpr uint32_t kInfinity = 0x7c00;
  constexpr uint32_t kQuietNan = 0x7e00;

  const uint32_t mantissa = bits % kLeadingOne;
  // The payload's upper bits may all be zero, which alone would read as infinity, so the quiet bit
  // is set too.
  if (bits > kFloatInfinity) return kQuietNan | mantissa >> kDroppedBits;
  // Infinity takes this path as well; the min cuts it to 0x7c00, like every value from 65520 up.
  if (bits >= kSmallestNormal) {
    // A carry out of the mantissa lands in the exponent, where it belongs.
    return std::min(ShiftAndRound(bits - kBiasDifference, kDroppedBits), kInfinity);
  }
  // 2^-25 is half the smallest subnormal, a tie that goes to zero. Returning here also keeps the
  // shift below at 24 or less.
  if (bits <= std::bit_cast<uint32_t>(0x1p-25f)) return 0;
  // A subnormal has no implied one, so the leading one is shifted down with the mantissa: 2^-15
  // lies one binade below, and 2^23 >> 14 gives 512 units of 2^-24.
  const int binades_below_normal = (kSmallestNormal >> kMantissaBits) - (bits >> kMantissaBits);
  return ShiftAndRound(kLeadingOne | mantissa, kDroppedBits + binades_below_normal);
}

}  // namespace

uint16_t FloatToBinary16(float value) {
  constexpr uint32_t kSign = 1u << 31;
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits & kSign) >> 16 | MagnitudeToBinary16(bits & ~kSign);
}

template <typename T, OnnxDataType kDataType>
std::string GenericOnnxConst<T, kDataType>::GetRawData() const {
  std::string bytes(reinterpret_cast<const char*>(data_.data()), data_.size() * sizeof(T));
  if constexpr (std::endian::native == std::endian::big) {
    for (auto it = bytes.begin(); it != bytes.end(); it += sizeof(T)) {
      std::reverse(it, it + sizeof(T));
    }
  }
  return bytes;
}

// GetRawData is defined here and not in the header, so a new element type needs its own
// instantiation to link.
template class GenericOnnxConst<int64_t, pbtyxlab::TensorProto::INT64>;
template class GenericOnnxConst<int32_t, pbtyxlab::TensorProto::INT32>;
template class GenericOnnxConst<float, pbtyxlab::TensorProto::FLOAT>;
template class GenericOnnxConst<uint16_t, pbtyxlab::TensorProto::FLOAT16>;

std::vector<float> FloatOnnxWeightsAdapter::InModelOrder() const {
  if (order_.empty()) return {weights_.begin(), weights_.end()};

  std::vector<float> values(weights_.size());
  std::vector<int> index(dims_.size());
  for (float& value : values) {
    size_t offset = 0;
    // Dims {2, 3} with order {1, 0} are stored as [3][2], so index (0, 1) reads offset 1 * 2 + 0 =
    // 2.
    for (const int axis : order_) offset = offset * dims_[axis] + index[axis];
    value = weights_[offset];
    // Counts like an odometer, with the last axis fastest; the first axis has nothing to carry
    // into and is not reset.
    for (size_t axis = dims_.size() - 1; ++index[axis] == dims_[axis] && axis > 0; --axis) {
      index[axis] = 0;
    }
  }
  return values;
}

std::string FloatOnnxWeightsAdapter::GetRawData() const {
  return FloatOnnxConst(InModelOrder()).GetRawData();
}

std::string Float16OnnxWeightsAdapter::GetRawData() const {
  const std::vector<float> values = InModelOrder();
  std::vector<uint16_t> halves(values.size());
  std::transform(values.begin(), values.end(), halves.begin(), FloatToBinary16);
  return Float16OnnxConst(std::move(halves)).GetRawData();
}

}  // namespace tyxlab
