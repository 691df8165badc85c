#include "neural/network.h"

#include <string>

#include "chess/square.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

void ExpandPlanes(std::span<const InputPlanes> samples, float* output) {
  for (const InputPlanes& sample : samples) {
    for (size_t plane = 0; plane < kInputPlanes; ++plane, output += kSquareCount) {
      const auto [mask, value] = sample.at(plane);
      for (uint64_t square = 0; square < kSquareCount; ++square) {
        output[square] = (mask >> square) & 1 ? value : 0.0f;
      }
    }
  }
}

void NetworkCapabilities::Merge(const NetworkCapabilities& other) {
  if (input_format == other.input_format) return;
  throw Exception(StrCat("Incompatible input formats, ", input_format, " vs ", other.input_format));
}

}  // namespace tyxlab
