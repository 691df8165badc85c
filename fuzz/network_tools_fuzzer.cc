// The network tools either refuse their input with an Exception or get through it, and a network
// that converts gives a sound graph. Random bytes would never pass the shape check, so they are
// also merged into a complete network, where they replace or add fields.

#include <cstdlib>
#include <iostream>

#include "fuzzer.h"
#include "neural/loader.h"
#include "neural/onnx/converter.h"
#include "neural/onnx/graph_check.h"
#include "support/test_networks.h"
#include "tyxctl/describenet.h"
#include "tyxctl/onnx2tyx.h"

namespace tyxlab {
namespace {

void Import(std::string_view model, uint8_t named_nodes) {
  pbtyxlab::Net net;
  pbtyxlab::OnnxModel& onnx = *net.mutable_onnx_model();
  onnx.set_model(model);
  if (named_nodes & 1) onnx.set_input_planes("i");
  if (named_nodes & 2) onnx.set_output_policy("p");
  if (named_nodes & 4) onnx.set_output_value("v");
  if (named_nodes & 8) onnx.set_output_wdl("w");
  if (named_nodes & 16) onnx.set_output_mlh("");
  ValidateNetwork(net);
  ShowAllNetworkInfo(net);
}

void Export(std::string_view file, uint8_t settings) {
  using DataType = OnnxConverterOptions::DataType;
  const pbtyxlab::Net net = ParseWeights(file);
  ShowAllNetworkInfo(net);
  const pbtyxlab::Net converted = ConvertNetworkToOnnx(
      net, {.data_type = settings & 1 ? DataType::kFloat16 : DataType::kFloat32,
            .batch_size = settings & 2 ? 8 : -1,
            .opset = 7 + settings / 8 % 12,
            .alternative_mish = (settings & 4) != 0});
  pbtyxlab::ModelProto model;
  model.ParseFromString(converted.onnx_model().model());
  if (!FindFault(model.graph()).empty() || !ValidateNetwork(converted)) std::abort();
}

std::vector<std::string> MakeBaseFiles() {
  std::vector<std::string> files = {""};
  for (const TestNetShape& shape : {kSeConvNet, kAttentionPolicyNet, kSmolgenNet}) {
    files.push_back(MakeTestNet(shape).OutputAsString());
  }
  return files;
}

}  // namespace
}  // namespace tyxlab

// The first byte picks the tool and the network to start from, and the second its settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kBaseFiles = tyxlab::MakeBaseFiles();
  if (size < 2) return 0;
  std::cout.setstate(std::ios::failbit);
  std::cerr.setstate(std::ios::failbit);
  const std::string bytes(data + 2, data + size);
  tyxlab::MayRefuse([&] {
    if (data[0] & 1) {
      tyxlab::Import(bytes, data[1]);
    } else {
      tyxlab::Export(kBaseFiles[data[0] / 2 % kBaseFiles.size()] + bytes, data[1]);
    }
  });
  return 0;
}
