// What every stage of a model is made of: constants in the model's data type, dense layers,
// normalisations and activations.

#include "neural/onnx/converter_internal.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using DataType = OnnxConverterOptions::DataType;
using Name = OnnxBuilder::Name;

// The opsets that brought these operators.
constexpr int kOpsetOfWhere = 9;
constexpr int kOpsetOfMish = 18;

}  // namespace

// Vector and Matrix both get their constants here, so weights change type in one place. The switch
// has no default, which lets a compiler warn of an enumerator without a case; a value outside the
// enumerators reaches the exception.
Converter::Constant Converter::GetWeghtsConverter(std::span<const float> weights, const Ints& dims,
                                                  const Ints& order) const {
  switch (options_.data_type) {
    case DataType::kFloat32:
      return std::make_unique<FloatOnnxWeightsAdapter>(weights, dims, order);
    case DataType::kFloat16:
      return std::make_unique<Float16OnnxWeightsAdapter>(weights, dims, order);
  }
  throw Exception(StrCat("Data type ", static_cast<int>(options_.data_type),
                         " is not supported in weights converter"));
}

// ONNX arithmetic does not mix float and float16 operands, so a scalar has to have the same type
// as the weights.
Converter::Constant Converter::Scalar(float value) const {
  if (options_.data_type == DataType::kFloat16) {
    return std::make_unique<Float16OnnxConst>(std::vector{FloatToBinary16(value)});
  }
  return std::make_unique<FloatOnnxConst>(std::vector{value});
}

Converter::Constant Converter::Vector(const Vec& values) const {
  return GetWeghtsConverter(values, {static_cast<int>(values.size())});
}

// MatMul takes samples as rows on the left, so the matrix has to be [inputs, outputs]; the order
// {1, 0} swaps the axes of the stored weights. Six weights with 2 outputs make a [3, 2] matrix.
// `outputs` must be nonzero and divide the number of weights.
Converter::Constant Converter::Matrix(const Vec& weights, int outputs) const {
  const int inputs = weights.size() / outputs;
  return GetWeghtsConverter(weights, {inputs, outputs}, {1, 0});
}

// The name is appended to "/const" as it is and should therefore begin with a slash:
// "/policy_shape" becomes "/const/policy_shape".
Name Converter::MakeShape(const Name& name, std::vector<int64_t> shape) {
  return builder_.AddInitializer("/const" + name, Int64OnnxConst(std::move(shape)));
}

// The number of outputs is taken from the biases, so they must not be empty: Matrix divides by
// their count.
Name Converter::MakeDense(const Vec& weights, const Vec& biases, const Name& input,
                          const Name& product_name, const Name& sum_name) {
  const Name product = builder_.MatMul(product_name, input, *Matrix(weights, biases.size()));
  return builder_.Add(sum_name, product, *Vector(biases));
}

Name Converter::MakeDense(const Vec& weights, const Vec& biases, const Name& input,
                          const Name& name) {
  return MakeDense(weights, biases, input, name + "/matmul", name + "/add");
}

// Normalises over the axes from 1 on, so in a [rows, channels] input each row is treated on its
// own.
Name Converter::MakeLayerNorm(const Vec& gammas, const Vec& betas, const Name& input,
                              const Name& name, float epsilon) {
  return builder_.LayerNormalization(name, input, *Vector(gammas), *Vector(betas), 1, epsilon);
}

// `name` is only a prefix, to which each case adds its suffix. A caller that needs an exact output
// name has to add a node of its own. An activation without a case throws, so a layer that wants
// none must not call this.
Name Converter::MakeActivation(const Name& input, const Name& name, ActivationFunction activation) {
  switch (activation) {
    case ACTIVATION_MISH:
      return MakeMish(input, name + "/mish");
    case ACTIVATION_RELU:
      return builder_.Relu(name + "/relu", input);
    case ACTIVATION_SELU:
      return builder_.Apply("Selu", name + "/selu", {input});
    case ACTIVATION_SWISH:
      return builder_.Mul(name + "/swish", builder_.Sigmoid(name + "/swish/sigmoid", input), input);
    case ACTIVATION_SQRRELU: {
      const Name relu = builder_.Relu(name + "/sqrrelu/relu", input);
      return builder_.Mul(name + "/sqrrelu/sqr", relu, relu);
    }
    default:
      throw Exception("Unsupposrted activation in " + name);
  }
}

// Computes x * tanh(softplus(x)) in one of three ways: from exponentials if that is asked for and
// possible, with the Mish operator if the opset has it, or else from Softplus and Tanh. In each of
// them the last node is called `name`, so callers need not know which was taken.
Name Converter::MakeMish(const Name& input, const Name& name) {
  if (options_.alternative_mish && options_.opset >= kOpsetOfWhere &&
      options_.data_type == DataType::kFloat32) {
    return MakeMishFromExp(input, name);
  }
  if (options_.opset >= kOpsetOfMish) return builder_.Apply("Mish", name, {input});
  const Name softplus = builder_.Apply("Softplus", name + "/softplus", {input});
  return builder_.Mul(name, builder_.Tanh(name + "/tanh", softplus), input);
}

// With e = exp(x) and n = e (e + 2), mish(x) is n d where d = x / (n + 2). For positive x the equal
// x - 2 d is taken, which stays right when n overflows.
Name Converter::MakeMishFromExp(const Name& input, const Name& name) {
  const Constant two = Scalar(2.0f);
  const Name e = builder_.Apply("Exp", name + "/exp", {input});
  const Name n = builder_.Mul(name + "/n", e, builder_.Add(name + "/e+2", e, *two));
  // The divisor cannot be zero, since n is never negative.
  const Name d = builder_.Apply("Div", name + "/d", {input, builder_.Add(name + "/n+2", n, *two)});
  // For very negative x, n is close to 0 and this product keeps its precision, whereas x - 2 d
  // would subtract two nearly equal numbers.
  const Name if_negative = builder_.Mul(name + "/n*d", n, d);
  const Name twice_d = builder_.Mul(name + "/2*d", d, *two);
  // At x = 100 the exponential overflows a float, so n is infinite and d is 0. Then n d is not a
  // number, while x - 2 d is still 100.
  const Name if_positive = builder_.Apply("Sub", name + "/in-2*d", {input, twice_d});
  const Name zero = builder_.AddInitializer(name + "/compare/threshold", *Scalar(0.0f));
  const Name is_positive = builder_.Apply("Greater", name + "/compare", {input, zero});
  // Both sides are computed for each element, and the choice drops the one that may be invalid.
  // Zero counts as not positive and gives 0 through n d.
  return builder_.Apply("Where", name, {is_positive, if_positive, if_negative});
}

}  // namespace tyxlab
