#include "neural/network.h"

#include <string>

#include "utils/exception.h"

namespace tyxlab {

void NetworkCapabilities::Merge(const NetworkCapabilities& other) {
  if (input_format == other.input_format) return;
  throw Exception("Incompatible input formats, " + std::to_string(input_format) + " vs " +
                  std::to_string(other.input_format));
}

}  // namespace tyxlab
