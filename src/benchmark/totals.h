// The sums with which the "benchmark" mode ends. A long run takes both past 32 bits.

#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace tyxlab {

class BenchmarkTotals {
 public:
  void AddSearch(std::chrono::milliseconds time, int64_t nodes);
  void Print(std::ostream* out) const;

 private:
  std::chrono::milliseconds time_{0};
  int64_t nodes_ = 0;
};

}  // namespace tyxlab
