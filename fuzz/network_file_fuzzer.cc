// Any bytes either are refused with an Exception, or give messages that survive being written and
// read again, and weights that decode without a stray access.

#include <cstdlib>

#include "fuzzer.h"
#include "messages/onnx.pb.h"
#include "neural/loader.h"
#include "neural/shape_check.h"
#include "utils/exception.h"

namespace {

template <typename Message>
void CheckRoundTrip(const Message& message) {
  const std::string bytes = message.OutputAsString();
  Message copy;
  try {
    copy.ParseFromString(bytes);
  } catch (const tyxlab::Exception&) {
    std::abort();
  }
  if (copy.OutputAsString() != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = tyxlab::AsText(data, size);
  tyxlab::MayRefuse([&] {
    const pbtyxlab::Net net = tyxlab::ParseWeights(bytes);
    CheckRoundTrip(net);
    tyxlab::MayRefuse([&] { tyxlab::LegacyWeights{net.weights()}; });
    tyxlab::CheckAndDecode(net);
  });
  tyxlab::MayRefuse([&] {
    pbtyxlab::ModelProto model;
    model.ParseFromString(bytes);
    CheckRoundTrip(model);
  });
  return 0;
}
