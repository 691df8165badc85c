// The matrix product, which is all that the two CPU backends do differently: `blas` multiplies
// through CBLAS and `eigen` through Eigen. Every class above this layer takes the same flag.

#pragma once

#include <cstddef>
#include <string>

namespace tyxlab {

// A row-major matrix whose rows start `stride` floats apart, or the transpose of one.
struct Operand {
  const float* data;
  size_t stride;
  bool transposed = false;
};

// result = scale * left * right, where left is rows x depth and right is depth x columns. The
// result overlaps neither. All sizes are positive and below 2^31.
struct Product {
  size_t rows;
  size_t columns;
  size_t depth;
  Operand left;
  Operand right;
  float* result;
  size_t result_stride;
  float scale = 1.0f;
  // Whether the product is added to the result. If not, the result's old values are never read.
  bool accumulate = false;
};

// Runs on the calling thread alone.
template <bool use_eigen>
void Multiply(const Product& product);
template <>
void Multiply<false>(const Product& product);
template <>
void Multiply<true>(const Product& product);

std::string GetCblasVendor();
std::string GetEigenVersion();

}  // namespace tyxlab
