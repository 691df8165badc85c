// The only file that includes Eigen, which is slow to compile.

#include <Eigen/Core>

#include "neural/blas/product.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
template <typename M>
using View = Eigen::Map<M, Eigen::Unaligned, Eigen::OuterStride<>>;

// Calls `use` with the operand as a matrix of the given size, whose type tells how it is stored.
template <typename Use>
void WithView(const Operand& operand, size_t rows, size_t columns, Use use) {
  const Eigen::OuterStride<> stride(operand.stride);
  if (operand.transposed) {
    use(View<const Eigen::MatrixXf>(operand.data, rows, columns, stride));
  } else {
    use(View<const Matrix>(operand.data, rows, columns, stride));
  }
}

}  // namespace

template <>
void Multiply<true>(const Product& p) {
  View<Matrix> result(p.result, p.rows, p.columns, Eigen::OuterStride<>(p.result_stride));
  if (!p.accumulate) result.setZero();
  WithView(p.left, p.rows, p.depth, [&](const auto& left) {
    WithView(p.right, p.depth, p.columns,
             [&](const auto& right) { result.noalias() += p.scale * left * right; });
  });
}

std::string GetEigenVersion() {
  return StrCat(EIGEN_WORLD_VERSION, '.', EIGEN_MAJOR_VERSION, '.', EIGEN_MINOR_VERSION);
}

}  // namespace tyxlab
