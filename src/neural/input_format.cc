#include "neural/input_format.h"

#include <string>

#include "utils/exception.h"

namespace tyxlab {

void CheckInputFormat(InputFormat format) {
  if (!IsSupportedInputFormat(format)) {
    throw Exception("Unsupported input plane encoding " + std::to_string(format));
  }
}

}  // namespace tyxlab
