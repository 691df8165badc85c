#include "benchmark/totals.h"

#include <cmath>

namespace tyxlab {

void BenchmarkTotals::AddSearch(std::chrono::milliseconds time, int64_t nodes) {
  time_ += time;
  nodes_ += nodes;
}

void BenchmarkTotals::Print(std::ostream* out) const {
  // The extra millisecond keeps a very short run from dividing by zero.
  const int64_t nps = std::llround(nodes_ * 1000.0 / (time_.count() + 1));
  *out << "\n===========================";
  *out << "\nTotal time (ms) : " << time_.count();
  *out << "\nNodes searched  : " << nodes_;
  *out << "\nNodes/second    : " << nps << std::endl;
}

}  // namespace tyxlab
