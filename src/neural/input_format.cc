#include "neural/input_format.h"

#include <string>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

void CheckInputFormat(InputFormat format) {
  if (!IsSupportedInputFormat(format)) {
    throw Exception(StrCat("Unsupported input plane encoding ", format));
  }
}

}  // namespace tyxlab
