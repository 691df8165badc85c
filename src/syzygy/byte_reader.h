// Reading the fields of a table file, which nothing guarantees to be whole.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "utils/exception.h"
#include "utils/little_endian.h"

namespace tyxlab::syzygy {

using Bytes = std::span<const uint8_t>;

// The caller of these has checked that the bytes lie inside the file. They need no alignment.
inline uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}
inline uint64_t BigEndian64(const uint8_t* bytes) {
  return uint64_t{BigEndian32(bytes)} << 32 | BigEndian32(bytes + 4);
}

// Walks through a file from its start, and throws rather than pass its end.
class ByteReader {
 public:
  explicit ByteReader(Bytes file) : file_(file) {}

  Bytes Rest() const { return file_.subspan(position_); }

  Bytes Take(uint64_t count) {
    if (count > Rest().size()) throw Exception("Tablebase file is shorter than its header says.");
    const Bytes taken = Rest().first(count);
    position_ += count;
    return taken;
  }

  uint32_t Read8() { return Take(1)[0]; }
  uint32_t Read16() { return LoadLittleEndian<uint16_t>(Take(2).data()); }
  uint32_t Read32() { return LoadLittleEndian<uint32_t>(Take(4).data()); }

  // Skips to the next file offset that is a multiple of `alignment`.
  void Align(size_t alignment) { Take((alignment - position_ % alignment) % alignment); }

 private:
  Bytes file_;
  size_t position_ = 0;
};

}  // namespace tyxlab::syzygy
