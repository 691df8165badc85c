// Many processors take a hundred times as long over a denormal number, one below 1e-38, as over any
// other. Networks have them in the weights of dead channels and in the tails of a sharp softmax,
// where zero serves as well.

#pragma once

#include <cstdint>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

namespace tyxlab {

// While it lives, the calling thread's arithmetic reads and writes zero in place of a denormal. It
// has no effect on processors other than x86 and 64-bit ARM.
class ScopedFlushDenormals {
 public:
  ScopedFlushDenormals() { SetMode(saved_mode_ | kFlushBits); }
  ~ScopedFlushDenormals() { SetMode(saved_mode_); }

  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

 private:
#if defined(__SSE2__)
  // The bits "flush to zero", for results, and "denormals are zero", for operands.
  static constexpr uint64_t kFlushBits = 1 << 15 | 1 << 6;
  static uint64_t GetMode() { return _mm_getcsr(); }
  static void SetMode(uint64_t mode) { _mm_setcsr(static_cast<unsigned>(mode)); }
#elif defined(__aarch64__)
  // The bit "flush to zero", for results and operands alike.
  static constexpr uint64_t kFlushBits = 1 << 24;
  static uint64_t GetMode() {
    uint64_t mode = 0;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
  }
  static void SetMode(uint64_t mode) { asm volatile("msr fpcr, %0" : : "r"(mode) : "memory"); }
#else
  static constexpr uint64_t kFlushBits = 0;
  static uint64_t GetMode() { return 0; }
  static void SetMode(uint64_t /*mode*/) {}
#endif

  const uint64_t saved_mode_ = GetMode();
};

}  // namespace tyxlab
