// Turns a network's weights into an ONNX model that computes the same outputs from the same input
// planes: the policy logits, then win, draw and loss or a single value, then any moves left.

#pragma once

#include <string>
#include <string_view>

#include "messages/net.pb.h"

namespace tyxlab {

struct OnnxConverterOptions {
  enum class DataType { kFloat32, kFloat16 };

  static constexpr std::string_view kDefaultInputPlanes = "/input/planes";
  static constexpr std::string_view kDefaultPolicyHead = "/output/policy";
  static constexpr std::string_view kDefaultWdlHead = "/output/wdl";
  static constexpr std::string_view kDefaultValueHead = "/output/value";
  static constexpr std::string_view kDefaultMlhHead = "/output/mlh";

  // Of the weights, the input and the outputs alike.
  DataType data_type = DataType::kFloat32;

  std::string input_planes_name{kDefaultInputPlanes};
  std::string policy_head_name{kDefaultPolicyHead};
  std::string wdl_head_name{kDefaultWdlHead};
  std::string value_head_name{kDefaultValueHead};
  std::string mlh_head_name{kDefaultMlhHead};

  // A negative size leaves the batch open.
  int batch_size = -1;
  // From 7 to 18. The positional encoding needs an operator of opset 8, and encoder layers one of
  // opset 17; a runtime may refuse an older model that uses them.
  int opset = 17;
  // Builds mish from one exponential, in 32-bit models from opset 9 on.
  bool alternative_mish = false;
};

// A network that holds the model in place of the weights. Throws Exception when the source has no
// weights, when they do not fit together or when the options cannot be met.
pbtyxlab::Net ConvertNetworkToOnnx(const pbtyxlab::Net& source,
                                   const OnnxConverterOptions& options);

// The least minor version of Tyx that can load a network which holds an ONNX model.
inline constexpr uint32_t kOnnxMinorVersion = 28;

}  // namespace tyxlab
