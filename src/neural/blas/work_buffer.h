// Scratch memory that is kept from one batch to the next. Each stage asks for exactly the room that
// it is about to write, so no size has to be worked out for the network as a whole.

#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace tyxlab {

class WorkBuffer {
 public:
  static constexpr size_t kCacheLineFloats = 16;

  // Room for `size` floats with unspecified values, starting on a cache line. It replaces the room
  // that was handed out before.
  float* Acquire(size_t size) {
    if (size > capacity_) {
      data_.reset(static_cast<float*>(::operator new(size * sizeof(float), kAlignment)));
      capacity_ = size;
    }
    return data();
  }

  float* data() { return data_.get(); }

 private:
  static constexpr std::align_val_t kAlignment{kCacheLineFloats * sizeof(float)};

  struct Release {
    void operator()(float* data) const { ::operator delete(data, kAlignment); }
  };

  std::unique_ptr<float, Release> data_;
  size_t capacity_ = 0;
};

}  // namespace tyxlab
