// A network file, from its bytes through the shape check to an evaluation on a CPU backend.
//
// Random bytes would never pass the check, so the input describes a sound file of any tiny shape
// and then the damage to it: bytes to overwrite, and bytes to append. Appended records are merged
// into the network, by which they can replace any of its fields. Run it with -len_control=0, since
// a short input ends before the damage.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <future>
#include <iostream>
#include <string>

#include "fuzzer.h"
#include "neural/loader.h"
#include "support/test_networks.h"

namespace tyxlab {
namespace {

TestNetShape ConsumeShape(FuzzedDataProvider& input) {
  const auto size = [&](int least, int most) { return input.ConsumeIntegralInRange(least, most); };
  const auto encoder = [&] {
    return TestNetShape::Encoder{size(0, 2), size(1, 3), size(1, 9), size(1, 20), size(0, 1) == 1};
  };
  TestNetShape shape = input.PickValueInArray(kAllTestNets);
  shape.mish = input.ConsumeBool();
  shape.smolgen_activation = static_cast<ActivationFunction>(size(0, 9));
  shape.ffn_activation = static_cast<ActivationFunction>(size(0, 9));
  if (shape.filters > 0) shape.filters = size(1, 9);
  if (shape.body_width > 0) shape.body_width = size(1, 20);
  shape.se_width = size(0, 3);
  shape.encoder = encoder();
  shape.policy_encoder = encoder();
  if (shape.policy == TestNetShape::Format::POLICY_CLASSICAL) shape.policy_width = 1;
  shape.policy_keys = size(1, 20);
  shape.value = {size(1, 3), size(1, 5)};
  shape.wdl = input.ConsumeBool();
  shape.moves_left = {size(0, 3), size(1, 5)};
  return shape;
}

std::string ConsumeFile(FuzzedDataProvider& input) {
  std::string file = MakeTestNet(ConsumeShape(input)).OutputAsString();
  if (input.ConsumeBool()) file += MakeTestNet(ConsumeShape(input)).OutputAsString();
  for (int edits = input.ConsumeIntegralInRange(0, 4); edits > 0; --edits) {
    const size_t place = input.ConsumeIntegralInRange<size_t>(0, file.size() - 1);
    file[place] = input.ConsumeIntegral<char>();
  }
  return file + input.ConsumeRemainingBytesAsString();
}

void Evaluate(FuzzedDataProvider& input) {
  const char* const backend = input.ConsumeBool() ? "blas" : "eigen";
  const int samples = input.ConsumeIntegralInRange(1, 2);
  const auto network = CreateBackend(backend, ParseWeights(ConsumeFile(input)));
  const auto computation = network->NewComputation();
  for (int i = 0; i < samples; ++i) {
    computation->AddInput(InputPlanes(kInputPlanes, {.mask = 0x0123456789abcdef}));
  }
  computation->ComputeBlocking();
  [[maybe_unused]] volatile const float sum =
      computation->GetQVal(samples - 1) + computation->GetDVal(samples - 1) +
      computation->GetMVal(samples - 1) + computation->GetPVal(samples - 1, kPolicyOutputs - 1);
}

}  // namespace
}  // namespace tyxlab

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each backend that is built reports itself. The sanitizers do not write through this stream.
  std::cerr.setstate(std::ios::failbit);
  FuzzedDataProvider input(data, size);
  tyxlab::MayRefuse([&] {
    // A new thread has new work buffers, in which the sanitizer sees every overrun.
    std::async(std::launch::async, tyxlab::Evaluate, std::ref(input)).get();
  });
  return 0;
}
