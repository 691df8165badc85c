// The constant tensors of an ONNX model. The graph builder reads a constant once and keeps a copy
// of its bytes, so a constant usually lives no longer than the statement that adds it.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "messages/onnx.pb.h"

namespace tyxlab {

using OnnxDataType = pbtyxlab::TensorProto::DataType;

// The bits of the nearest IEEE 754 binary16 number, ties to even. A NaN stays a NaN.
uint16_t FloatToBinary16(float value);

class OnnxConst {
 public:
  virtual ~OnnxConst() = default;

  virtual OnnxDataType GetDataType() const = 0;
  // The slowest axis comes first.
  virtual std::vector<int> GetDimensions() const = 0;
  // The elements in row-major order, each little-endian.
  virtual std::string GetRawData() const = 0;
};

// A constant that owns its elements.
template <typename T, OnnxDataType kDataType>
class GenericOnnxConst final : public OnnxConst {
 public:
  using Elements = std::vector<T>;

  GenericOnnxConst(Elements data, std::vector<int> dims)
      : data_(std::move(data)), dims_(std::move(dims)) {}
  // A tensor of one axis.
  explicit GenericOnnxConst(Elements data)
      : data_(std::move(data)), dims_{static_cast<int>(data_.size())} {}

  OnnxDataType GetDataType() const override { return kDataType; }
  std::vector<int> GetDimensions() const override { return dims_; }
  std::string GetRawData() const override;

 private:
  Elements data_;
  std::vector<int> dims_;
};

using Int64OnnxConst = GenericOnnxConst<int64_t, pbtyxlab::TensorProto::INT64>;
using Int32OnnxConst = GenericOnnxConst<int32_t, pbtyxlab::TensorProto::INT32>;
using FloatOnnxConst = GenericOnnxConst<float, pbtyxlab::TensorProto::FLOAT>;
// Its elements come from FloatToBinary16.
using Float16OnnxConst = GenericOnnxConst<uint16_t, pbtyxlab::TensorProto::FLOAT16>;

// A view of a network's weights in the layout that an operator expects. The weights must outlive
// it, and must be as many as the product of `dims`.
class FloatOnnxWeightsAdapter : public OnnxConst {
 public:
  // Axis j of the stored weights is axis order[j] of `dims`. Without an order the layouts agree.
  FloatOnnxWeightsAdapter(std::span<const float> weights, std::vector<int> dims,
                          std::vector<int> order = {})
      : weights_(weights), dims_(std::move(dims)), order_(std::move(order)) {}

  OnnxDataType GetDataType() const override { return pbtyxlab::TensorProto::FLOAT; }
  std::vector<int> GetDimensions() const override { return dims_; }
  std::string GetRawData() const override;

 protected:
  std::vector<float> InModelOrder() const;

 private:
  std::span<const float> weights_;
  std::vector<int> dims_;
  std::vector<int> order_;
};

class Float16OnnxWeightsAdapter final : public FloatOnnxWeightsAdapter {
 public:
  using FloatOnnxWeightsAdapter::FloatOnnxWeightsAdapter;

  OnnxDataType GetDataType() const override { return pbtyxlab::TensorProto::FLOAT16; }
  std::string GetRawData() const override;
};

}  // namespace tyxlab
