#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "neural/blas/product.h"

#ifdef __APPLE__
#include <Accelerate/Accelerate.h>
#else
#include <cblas.h>
#endif

#ifdef TYX_OPENBLAS
// Only the builds of OpenBLAS that have a thread pool define this.
extern "C" [[gnu::weak]] int blas_thread_shutdown_();
#endif

namespace tyxlab {
namespace {

struct Library {
  std::string vendor;
  // Products of up to this many multiplications run in place, without the copy of both operands
  // that precedes a larger one. 0 if the library has no such path.
  size_t direct_product_limit = 0;
};

// The search brings its own threads, so the library is told to use none.
Library SetUpLibrary() {
#if defined(__APPLE__)
  setenv("VECLIB_MAXIMUM_THREADS", "1", /*overwrite=*/1);
  return {.vendor = "Apple vecLib"};
#elif defined(TYX_OPENBLAS)
  openblas_set_num_threads(1);
  // The pool was started when the library was loaded, and its threads spin while they wait.
  if (blas_thread_shutdown_) blas_thread_shutdown_();
  const std::string_view core = openblas_get_corename();
  const bool avx512 = core == "SkylakeX" || core == "Cooperlake" || core == "SapphireRapids";
  return {.vendor = "OpenBLAS", .direct_product_limit = avx512 ? 1'000'000u : 0u};
#else
  return {.vendor = "generic CBLAS"};
#endif
}

// Set up before main, whichever backend will run.
const Library kLibrary = SetUpLibrary();

CBLAS_TRANSPOSE Transpose(bool transposed) { return transposed ? CblasTrans : CblasNoTrans; }

// How many rows to multiply in one call. The direct path is the faster one as long as it reads the
// right operand along its rows, that operand stays in the cache, and the rows fill the registers.
size_t RowsPerCall(const Product& p) {
  constexpr size_t kLargestDepth = 256;
  constexpr size_t kRegisterRows = 6;
  if (p.right.transposed || p.depth > kLargestDepth) return p.rows;
  const size_t fitting = kLibrary.direct_product_limit / (p.columns * p.depth);
  return fitting >= p.rows || fitting < kRegisterRows ? p.rows : fitting - fitting % kRegisterRows;
}

}  // namespace

template <>
void Multiply<false>(const Product& p) {
  const float beta = p.accumulate ? 1.0f : 0.0f;
  if (p.rows == 1 && !p.left.transposed && p.right.transposed) {
    // Some libraries multiply a vector by beta even when that is 0, which would keep a NaN.
    if (!p.accumulate) std::fill_n(p.result, p.columns, 0.0f);
    cblas_sgemv(CblasRowMajor, CblasNoTrans, p.columns, p.depth, p.scale, p.right.data,
                p.right.stride, p.left.data, 1, 1.0f, p.result, 1);
    return;
  }
  const size_t step = RowsPerCall(p);
  for (size_t row = 0; row < p.rows; row += step) {
    const float* left = p.left.data + row * (p.left.transposed ? 1 : p.left.stride);
    cblas_sgemm(CblasRowMajor, Transpose(p.left.transposed), Transpose(p.right.transposed),
                std::min(step, p.rows - row), p.columns, p.depth, p.scale, left, p.left.stride,
                p.right.data, p.right.stride, beta, p.result + row * p.result_stride,
                p.result_stride);
  }
}

std::string GetCblasVendor() { return kLibrary.vendor; }

}  // namespace tyxlab
