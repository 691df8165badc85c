// What every runtime asks of a graph before it looks at the operators.

#pragma once

#include <set>
#include <string>

#include "messages/onnx.pb.h"

namespace tyxlab {

// Of the types that the converter writes, and 0 for any other.
inline size_t ElementSize(pbtyxlab::TensorProto::DataType type) {
  switch (type) {
    case pbtyxlab::TensorProto::INT64:
      return 8;
    case pbtyxlab::TensorProto::INT32:
    case pbtyxlab::TensorProto::FLOAT:
      return 4;
    case pbtyxlab::TensorProto::FLOAT16:
      return 2;
    default:
      return 0;
  }
}

// The first fault, or the empty string for a sound graph.
inline std::string FindFault(const pbtyxlab::GraphProto& graph) {
  std::set<std::string> known;
  for (const auto& input : graph.input()) known.insert(input.name());
  for (const auto& tensor : graph.initializer()) {
    if (!known.insert(tensor.name()).second) return "duplicate " + tensor.name();
    size_t bytes = ElementSize(tensor.data_type());
    if (bytes == 0) return "unknown type of " + tensor.name();
    for (const int64_t size : tensor.dims()) bytes *= size;
    if (bytes == 0 || bytes != tensor.raw_data().size()) return "wrong size of " + tensor.name();
  }
  std::set<std::string> nodes;
  for (const auto& node : graph.node()) {
    if (!nodes.insert(node.name()).second) return "duplicate node " + node.name();
    for (const std::string& input : node.input()) {
      if (!known.contains(input)) return node.name() + " reads the unknown " + input;
    }
    for (const std::string& output : node.output()) {
      if (!known.insert(output).second) return "duplicate " + output;
    }
  }
  for (const auto& output : graph.output()) {
    if (!known.contains(output.name())) return "nothing produces " + output.name();
  }
  return "";
}

}  // namespace tyxlab
