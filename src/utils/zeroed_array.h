// An array of fixed length that starts with all bits clear. A large one is made in no time: the
// system supplies its pages only as they are touched.

#pragma once

#include <cassert>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

template <typename T>
class ZeroedArray {
 public:
  static_assert(std::is_trivially_copyable_v<T>, "No constructor or destructor is run.");

  // The size must not be 0.
  explicit ZeroedArray(size_t size)
      : elements_(static_cast<T*>(std::calloc(size, sizeof(T)))), size_(size) {
    if (!elements_) {
      throw Exception(StrCat("Cannot allocate ", size * sizeof(T) >> 20, " MiB of memory."));
    }
  }

  size_t size() const { return size_; }

  T& operator[](size_t index) const {
    assert(index < size_);
    return elements_[index];
  }

 private:
  struct Free {
    void operator()(T* elements) const { std::free(elements); }
  };

  std::unique_ptr<T[], Free> elements_;
  size_t size_;
};

}  // namespace tyxlab
