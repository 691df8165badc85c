// The `describenet` mode, which reports on standard output what a network file holds. The report
// takes the file as it is, without checking that its tensors fit together. The conversion tools
// print some of its sections too.

#pragma once

#include "messages/net.pb.h"

namespace tyxlab {

// Returns the exit status.
int DescribeNetwork();

void ShowAllNetworkInfo(const pbtyxlab::Net& net);

void ShowNetworkFormatInfo(const pbtyxlab::Net& net);
// Prints nothing for a network without weights.
void ShowNetworkWeightsInfo(const pbtyxlab::Net& net);
// Prints nothing for a network without an ONNX model. Showing the model itself means parsing it,
// which may throw Exception.
void ShowNetworkOnnxInfo(const pbtyxlab::Net& net, bool show_onnx_model);

}  // namespace tyxlab
