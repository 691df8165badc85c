// What the fuzzers share.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/exception.h"

namespace tyxlab {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An Exception is a sound answer to bad input. Any other failure is a finding.
template <typename Function>
void MayRefuse(Function function) {
  try {
    function();
  } catch (const Exception&) {
  }
}

}  // namespace tyxlab
