// The one form of the error for a network file that was read but cannot be used.

#pragma once

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

// The pieces make up the reason.
template <typename... Pieces>
[[noreturn]] void RefuseWeights(const Pieces&... pieces) {
  throw Exception(StrCat("Invalid weight file: ", pieces..., "."));
}

}  // namespace tyxlab
