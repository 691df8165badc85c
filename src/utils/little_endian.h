// The byte order of Tyx's file formats, whatever the processor's own.

#pragma once

#include <concepts>
#include <cstddef>

namespace tyxlab {

// Reads sizeof(T) bytes, which need not be aligned.
template <std::unsigned_integral T>
T LoadLittleEndian(const void* bytes) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    value |= T{static_cast<const unsigned char*>(bytes)[i]} << (8 * i);
  }
  return value;
}

}  // namespace tyxlab
