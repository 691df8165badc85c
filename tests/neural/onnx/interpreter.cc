/*
 * Evaluates a graph node by node and keeps each tensor in a map by name. Run decodes the
 * initializers, then hands the inputs of each node to Compute, or to Split for the operator with
 * several outputs. Most operators are written as a function from a result index to an element,
 * which Generate calls for the whole result, while At and Offset take care of broadcasting. Values
 * are row-major doubles, and convolution and pooling assume boards of 8 by 8.
 */
#include "neural/onnx/interpreter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>
#include <span>
#include <stdexcept>

#include "neural/onnx/graph_check.h"
#include "utils/little_endian.h"

namespace tyxlab::interpreter {
namespace {

using pbtyxlab::NodeProto;
using pbtyxlab::TensorProto;
using Inputs = std::vector<Tensor>;

void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// An empty shape gives 1, since a scalar has one element.
int64_t Count(std::span<const int64_t> shape) {
  return std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies());
}

// The index is aligned with the last axis, and axes of size one are broadcast.
int64_t Offset(std::span<const int64_t> shape, std::span<const int64_t> index) {
  // The index may have more axes than the shape, and the leading ones are then ignored. For shape
  // {3, 1} and index {5, 2, 7} the axes read 2 and 7, the 7 counts as 0, and the offset is 2. An
  // index with fewer axes than the shape is not allowed.
  const int64_t* position = index.last(shape.size()).data();
  int64_t offset = 0;
  for (const int64_t size : shape) {
    const int64_t i = *position++;
    Require(size == 1 || i < size, "index out of range");
    offset = offset * size + (size == 1 ? 0 : i);
  }
  return offset;
}

// One result index serves operands of different shapes, because Offset ignores missing axes and
// axes of size one.
double At(const Tensor& tensor, const Shape& index) {
  return tensor.values[Offset(tensor.shape, index)];
}

// Calls the function once for each element, in row-major order. The index it receives is a single
// vector that changes between calls, so the function must copy it to modify or keep it. An empty
// shape gives one call with an empty index.
Tensor Generate(const Shape& shape, const std::function<double(const Shape&)>& element) {
  Tensor result{shape, std::vector<double>(Count(shape))};
  Shape index(shape.size());
  for (double& value : result.values) {
    value = element(index);
    // Counts up like an odometer: for shape {2, 3}, index {0, 2} first turns over to 0 on the last
    // axis and then carries, giving {1, 0}.
    for (int axis = shape.size() - 1; axis >= 0 && ++index[axis] == shape[axis]; --axis) {
      index[axis] = 0;
    }
  }
  return result;
}

Shape Broadcast(Shape a, Shape b) {
  // The longer shape holds the result, and its extra leading axes stay as they are. {2, 3} and {4,
  // 1, 3} give {4, 2, 3}.
  if (a.size() < b.size()) a.swap(b);
  std::transform(b.rbegin(), b.rend(), a.rbegin(), a.rbegin(), [](int64_t x, int64_t y) {
    Require(x == y || x == 1 || y == 1, "shapes do not broadcast");
    return std::max(x, y);
  });
  return a;
}

// Returns null if the node lacks the attribute. The pointer leads into the node and is valid as
// long as the node is.
const pbtyxlab::AttributeProto* Attribute(const NodeProto& node, std::string_view key) {
  for (const auto& attribute : node.attribute()) {
    if (attribute.name() == key) return &attribute;
  }
  return nullptr;
}

// A list that comes as an attribute or as an input, or not at all.
Shape List(const NodeProto& node, std::string_view key, const Inputs& in, size_t position) {
  // Newer opsets pass some lists as inputs that older ones had as attributes, such as the axes of
  // Squeeze, so both places are tried.
  if (const auto* attribute = Attribute(node, key)) return attribute->ints();
  if (position >= in.size()) return {};
  return {in[position].values.begin(), in[position].values.end()};
}

// When exp overflows to infinity for large x, tanh still gives 1 and the result is x.
double Mish(double x) { return x * std::tanh(std::log1p(std::exp(x))); }

const std::map<std::string, double (*)(double)> kUnary = {
    {"Exp", [](double x) { return std::exp(x); }},
    {"Identity", [](double x) { return x; }},
    {"Mish", Mish},
    {"Relu", [](double x) { return std::max(x, 0.0); }},
    {"Selu", [](double x) { return 1.05070099 * (x > 0 ? x : 1.67326324 * std::expm1(x)); }},
    {"Sigmoid", [](double x) { return 1 / (1 + std::exp(-x)); }},
    {"Softplus", [](double x) { return std::log1p(std::exp(x)); }},
    {"Tanh", [](double x) { return std::tanh(x); }},
};

// Greater yields 1 or 0, as the tensors hold doubles, and Where tests that value against zero.
const std::map<std::string, std::function<double(double, double)>> kBinary = {
    {"Add", std::plus()},    {"Sub", std::minus()},       {"Mul", std::multiplies()},
    {"Div", std::divides()}, {"Greater", std::greater()},
};

// The last two axes are the matrices and the axes before them are stacks, which broadcast against
// each other. Both operands need at least two axes.
Tensor MatMul(const Tensor& a, const Tensor& b) {
  const int64_t rows = a.shape.end()[-2], depth = a.shape.back(), columns = b.shape.back();
  Require(b.shape.end()[-2] == depth, "matrices do not fit");
  const Shape a_stack(a.shape.begin(), a.shape.end() - 2),
      b_stack(b.shape.begin(), b.shape.end() - 2);
  Shape shape = Broadcast(a_stack, b_stack);
  shape.insert(shape.end(), {rows, columns});
  return Generate(shape, [&](const Shape& i) {
    const auto stack = std::span(i).first(i.size() - 2);
    const double* row = &a.values[(Offset(a_stack, stack) * rows + i.end()[-2]) * depth];
    // Consecutive elements of a column are a whole row apart. With a depth of 2 and 3 columns,
    // column 1 consists of values 1 and 4 of its matrix.
    const double* column = &b.values[Offset(b_stack, stack) * depth * columns + i.back()];
    double sum = 0;
    for (int64_t k = 0; k < depth; ++k) sum += row[k] * column[k * columns];
    return sum;
  });
}

Tensor Conv(const Tensor& x, const Tensor& kernel, const Tensor& bias, int64_t padding) {
  // The kernel is square, moves by one square at a time and has the same padding on all sides.
  // Size 3 with padding 1 gives 8 + 2 - 3 + 1 = 8, so the board keeps its size.
  const int64_t channels = x.shape[1], size = kernel.shape[2], side = 8 + 2 * padding - size + 1;
  Require(kernel.shape[1] == channels && bias.shape[0] == kernel.shape[0], "kernel does not fit");
  return Generate({x.shape[0], kernel.shape[0], side, side}, [&](const Shape& i) {
    const double* planes = &x.values[i[0] * channels * 64];
    const double* filter = &kernel.values[i[1] * channels * size * size];
    double sum = bias.values[i[1]];
    for (int64_t tap = 0; tap < size * size; ++tap) {
      const int64_t rank = i[2] + tap / size - padding, file = i[3] + tap % size - padding;
      // Squares beyond the board count as zero and add nothing to the sum.
      if (rank < 0 || rank >= 8 || file < 0 || file >= 8) continue;
      for (int64_t c = 0; c < channels; ++c) {
        sum += planes[c * 64 + rank * 8 + file] * filter[c * size * size + tap];
      }
    }
    return sum;
  });
}

double Mean(std::span<const double> values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Softmax and layer normalisation, which the converter applies to the last axis only.
Tensor Normalise(const NodeProto& node, const Inputs& in) {
  Tensor x = in[0];
  // The axis has to be given as a non-negative number, so -1 is refused even though ONNX takes it
  // for the last axis.
  Require(Attribute(node, "axis")->i() == std::ssize(x.shape) - 1, "not the last axis");
  for (size_t start = 0; start < x.values.size(); start += x.shape.back()) {
    const std::span row(&x.values[start], x.shape.back());
    const double mean = Mean(row);
    double total = 0;
    if (node.op_type() == "Softmax") {
      // Subtracting the mean cancels out in the division below but keeps exp in range. For {1000,
      // 1002} it computes exp(-1) and exp(1), which become about 0.12 and 0.88.
      for (double& value : row) total += value = std::exp(value - mean);
      for (double& value : row) value /= total;
      continue;
    }
    for (const double value : row) total += (value - mean) * (value - mean);
    // The epsilon inside the root keeps the divisor above zero for a row of equal values. Inputs 1
    // and 2 are the scale and the bias, with one value for each position of the last axis.
    const double spread = std::sqrt(total / row.size() + Attribute(node, "epsilon")->f());
    for (size_t i = 0; i < row.size(); ++i) {
      row[i] = (row[i] - mean) / spread * in[1].values.at(i) + in[2].values.at(i);
    }
  }
  return x;
}

Tensor Reshape(const Tensor& x, Shape shape) {
  // A -1 stands for whatever size makes the counts agree. For 24 values and {2, -1, 4} the product
  // is -8, and 24 / 8 gives 3. A shape without -1 passes unchanged to the check below.
  std::replace(shape.begin(), shape.end(), int64_t{-1}, Count(x.shape) / std::abs(Count(shape)));
  Require(Count(shape) == Count(x.shape), "shape does not fit");
  return {shape, x.values};
}

Tensor Squeeze(Tensor x, const Shape& axes) {
  // Works from the back, so that an erased axis does not shift those still to come. The axes must
  // therefore be in ascending order.
  for (auto axis = axes.rbegin(); axis != axes.rend(); ++axis) {
    Require(x.shape[*axis] == 1, "axis cannot be squeezed");
    x.shape.erase(x.shape.begin() + *axis);
  }
  return x;
}

// Axis k of the result is axis perm[k] of x. With shape {2, 3, 4} and perm {2, 0, 1} the result is
// {4, 2, 3}, and its element {i, j, k} comes from {j, k, i}.
Tensor Transpose(const Tensor& x, const Shape& perm) {
  Shape shape, source(perm.size());
  for (const int64_t axis : perm) shape.push_back(x.shape[axis]);
  return Generate(shape, [&](const Shape& i) {
    for (size_t axis = 0; axis < perm.size(); ++axis) source[perm[axis]] = i[axis];
    return At(x, source);
  });
}

// Along one axis, takes the given positions in their order.
Tensor Gather(const Tensor& x, int64_t axis, const Shape& positions) {
  Shape shape = x.shape, source;
  shape[axis] = positions.size();
  return Generate(shape, [&](const Shape& i) {
    source = i;
    source[axis] = positions[i[axis]];
    return At(x, source);
  });
}

Tensor Range(const Tensor& x, int64_t axis, int64_t start, int64_t end) {
  // An end beyond the axis is cut to its size, so start 3 and end 100 on an axis of 5 take
  // positions 3 and 4. The start must be neither negative nor past the end.
  Shape positions(std::min(end, x.shape[axis]) - start);
  std::iota(positions.begin(), positions.end(), start);
  return Gather(x, axis, positions);
}

Tensor Slice(Tensor x, const Shape& starts, const Shape& ends) {
  // Entry i of both lists belongs to axis i, and axes after the lists stay whole.
  for (size_t axis = 0; axis < starts.size(); ++axis) x = Range(x, axis, starts[axis], ends[axis]);
  return x;
}

Tensor Concat(const Inputs& parts, int64_t axis) {
  Shape shape = parts[0].shape, source;
  for (const Tensor& part : std::span(parts).subspan(1)) shape[axis] += part.shape[axis];
  return Generate(shape, [&](const Shape& i) {
    source = i;
    const Tensor* part = parts.data();
    // Finds the part that holds the position. With parts of size 2 and 3, position 4 becomes
    // position 2 of the second. The search ends within the parts because the result's axis is the
    // sum of theirs.
    for (; source[axis] >= part->shape[axis]; ++part) source[axis] -= part->shape[axis];
    return At(*part, source);
  });
}

Inputs Split(const Tensor& x, int64_t axis, Shape sizes) {
  // Without a list of sizes the axis is cut into two halves.
  if (sizes.empty()) sizes.assign(2, x.shape[axis] / 2);
  Inputs parts;
  int64_t start = 0;
  for (const int64_t size : sizes) {
    parts.push_back(Range(x, axis, start, start + size));
    start += size;
  }
  return parts;
}

// Handles the operators with one result. The first input is bound before the operator is known, so
// each node must have at least one.
Tensor Compute(const NodeProto& node, const Inputs& in) {
  const std::string& op = node.op_type();
  const Tensor& x = in[0];
  if (const auto f = kUnary.find(op); f != kUnary.end()) {
    return Generate(x.shape, [&](const Shape& i) { return f->second(At(x, i)); });
  }
  if (const auto f = kBinary.find(op); f != kBinary.end()) {
    return Generate(Broadcast(x.shape, in[1].shape),
                    [&](const Shape& i) { return f->second(At(x, i), At(in[1], i)); });
  }
  if (op == "Where") {
    // The result takes the shape of the condition, to which both branches are broadcast.
    return Generate(x.shape, [&](const Shape& i) { return At(in[At(x, i) ? 1 : 2], i); });
  }
  if (op == "Expand") {
    return Generate(Broadcast(x.shape, List(node, "", in, 1)),
                    [&](const Shape& i) { return At(x, i); });
  }
  if (op == "GlobalAveragePool") {
    return Generate({x.shape[0], x.shape[1], 1, 1}, [&](const Shape& i) {
      // The index ends in two zeros, so the offset is that of the plane's first square, and the 64
      // values from there are the plane.
      return Mean(std::span(x.values).subspan(Offset(x.shape, i), 64));
    });
  }
  if (op == "Concat") return Concat(in, Attribute(node, "axis")->i());
  if (op == "Conv") return Conv(x, in[1], in[2], Attribute(node, "pads")->ints(0));
  if (op == "Gather") return Gather(x, Attribute(node, "axis")->i(), List(node, "", in, 1));
  if (op == "LayerNormalization" || op == "Softmax") return Normalise(node, in);
  if (op == "MatMul") return MatMul(x, in[1]);
  if (op == "Reshape") return Reshape(x, List(node, "", in, 1));
  if (op == "Shape") return {{std::ssize(x.shape)}, {x.shape.begin(), x.shape.end()}};
  if (op == "Slice") return Slice(x, List(node, "starts", in, 1), List(node, "ends", in, 2));
  if (op == "Squeeze") return Squeeze(x, List(node, "axes", in, 1));
  if (op == "Transpose") return Transpose(x, Attribute(node, "perm")->ints());
  throw std::runtime_error("unknown operator " + op);
}

// Finite numbers only.
double FromBinary16(uint16_t bits) {
  // Exponent 0 marks zero and the subnormals, in steps of 2^-24. Other numbers have an implicit
  // leading bit: 0x3c00 has exponent 15 and mantissa 0, which gives 1024 * 2^-10 = 1.
  const int exponent = bits >> 10 & 31, mantissa = bits & 1023;
  const double magnitude =
      exponent ? std::ldexp(1024 + mantissa, exponent - 25) : mantissa * 0x1p-24;
  return bits >> 15 ? -magnitude : magnitude;
}

double DecodeElement(TensorProto::DataType type, const char* bytes) {
  if (type == TensorProto::FLOAT16) return FromBinary16(LoadLittleEndian<uint16_t>(bytes));
  // The cast to a signed type matters for values such as the -1 in a shape.
  if (type == TensorProto::INT64) return static_cast<int64_t>(LoadLittleEndian<uint64_t>(bytes));
  const uint32_t word = LoadLittleEndian<uint32_t>(bytes);
  if (type == TensorProto::INT32) return static_cast<int32_t>(word);
  return std::bit_cast<float>(word);
}

}  // namespace

Tensor Decode(const TensorProto& initializer) {
  Tensor tensor{initializer.dims(), {}};
  const std::string& bytes = initializer.raw_data();
  // The step is the size of an element, so the type must be one that ElementSize knows. FindFault
  // reports the others.
  for (size_t i = 0; i < bytes.size(); i += ElementSize(initializer.data_type())) {
    tensor.values.push_back(DecodeElement(initializer.data_type(), &bytes[i]));
  }
  return tensor;
}

// Nodes run in the order in which the graph lists them, so each must come after the nodes whose
// results it reads. A name that is not there yet makes at() throw. The given input is bound to the
// first input of the graph.
std::map<std::string, Tensor> Run(const pbtyxlab::GraphProto& graph, const Tensor& input) {
  std::map<std::string, Tensor> tensors = {{graph.input(0).name(), input}};
  for (const TensorProto& tensor : graph.initializer()) tensors[tensor.name()] = Decode(tensor);
  for (const NodeProto& node : graph.node()) {
    Inputs in;
    for (const std::string& name : node.input()) in.push_back(tensors.at(name));
    const Inputs out = node.op_type() == "Split"
                           ? Split(in[0], Attribute(node, "axis")->i(), List(node, "split", in, 1))
                           : Inputs{Compute(node, in)};
    for (size_t i = 0; i < out.size(); ++i) tensors[node.output().at(i)] = out[i];
  }
  return tensors;
}

}  // namespace tyxlab::interpreter
