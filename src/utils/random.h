// The one source of chance in the process, seeded anew by each run. Any thread may draw; the lock
// is a leaf, held for one draw.

#pragma once

#include <algorithm>
#include <random>
#include <string>

#include "utils/mutex.h"

namespace tyxlab {

class Random {
 public:
  static Random& Get();

  // Uniform in [min, max].
  int GetInt(int min, int max);
  // Uniform in [0, max]; max itself comes out only through rounding.
  float GetFloat(float max);
  double GetDouble(double max);
  // From the gamma distribution of shape alpha and scale beta.
  double GetGamma(double alpha, double beta);
  // A word of lower-case letters.
  std::string GetLetters(int count);

  template <typename Iterator>
  void Shuffle(Iterator begin, Iterator end) {
    const std::lock_guard lock(mutex_);
    std::shuffle(begin, end, generator_);
  }

 private:
  Random() = default;

  template <typename Distribution>
  auto Draw(Distribution distribution) {
    const std::lock_guard lock(mutex_);
    return distribution(generator_);
  }

  Mutex mutex_;
  std::mt19937 generator_{std::random_device("/dev/urandom")()};
};

}  // namespace tyxlab
