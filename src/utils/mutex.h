// Locks, and the busy wait for the places where putting a thread to sleep would cost more than the
// wait itself.

#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace tyxlab {

using Mutex = std::mutex;

// Tells the processor that this is a busy wait.
inline void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Paces one busy wait. It pauses the processor at first and then yields, since the awaited thread
// may itself be waiting for this core.
class SpinWait {
 public:
  void Pause() {
    if (pauses_ == kPausesBeforeYielding) return std::this_thread::yield();
    ++pauses_;
    PauseProcessor();
  }

 private:
  static constexpr int kPausesBeforeYielding = 256;

  int pauses_ = 0;
};

// Waits for a condition for about as long as it takes to wake a sleeping thread, and tells whether
// it came true. If not, the caller should sleep.
template <typename Condition>
bool SpinBriefly(Condition condition) {
  constexpr int kAttempts = 384;
  SpinWait wait;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (condition()) return true;
    wait.Pause();
  }
  return false;
}

// For critical sections of a few dozen instructions.
class SpinMutex {
 public:
  void lock() {
    unsigned attempts = 0;
    while (locked_.exchange(true, std::memory_order_acquire)) {
      // Waiters only read, which leaves the cache line with the holder.
      do {
        if (++attempts % kAttemptsPerYield == 0) {
          std::this_thread::yield();
        } else {
          PauseProcessor();
        }
      } while (locked_.load(std::memory_order_relaxed));
    }
  }

  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  static constexpr unsigned kAttemptsPerYield = 512;

  std::atomic<bool> locked_ = false;
};

}  // namespace tyxlab
