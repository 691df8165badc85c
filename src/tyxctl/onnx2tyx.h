// The `onnx2tyx` mode, which wraps an ONNX model in a network file. The model's bytes are carried
// over unchanged; the flags say what its input and outputs are called and what they mean.

#pragma once

#include "messages/net.pb.h"

namespace tyxlab {

// Returns the exit status.
int ConvertOnnxToTyx();

// Whether the network names an input, a policy and one value head, all of which its model has.
// Complaints and warnings go to standard error. Throws Exception when the model does not parse.
bool ValidateNetwork(const pbtyxlab::Net& net);

}  // namespace tyxlab
