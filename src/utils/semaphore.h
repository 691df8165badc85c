// A counting semaphore for waits that are mostly short: a thread spins briefly before it sleeps.

#pragma once

#include <atomic>
#include <condition_variable>

#include "utils/mutex.h"

namespace tyxlab {

class Semaphore {
 public:
  explicit Semaphore(int count) : count_(count) {}

  void Acquire() {
    SpinBriefly([this] { return count_ > 0; });
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }

  void Release() {
    const std::lock_guard lock(mutex_);
    ++count_;
    released_.notify_one();
  }

 private:
  Mutex mutex_;
  std::condition_variable released_;
  // Changed only under the mutex.
  std::atomic<int> count_;
};

}  // namespace tyxlab
