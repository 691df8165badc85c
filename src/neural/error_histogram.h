// A text chart of how far two backends' outputs lie apart, on a logarithmic scale.

#pragma once

#include <array>
#include <string>

namespace tyxlab {

class ErrorHistogram {
 public:
  // Counts an absolute error.
  void Add(float error);

  // One row for each percent of the errors counted, with the decimal exponents below them.
  std::string Chart() const;

 private:
  static constexpr int kMinExponent = -15;
  static constexpr int kMaxExponent = 1;
  static constexpr int kBinsPerDecade = 5;
  static constexpr int kScaleBins = (kMaxExponent - kMinExponent + 1) * kBinsPerDecade;
  // At either end: one bin for what lies off the scale, and an empty one that sets it apart.
  static constexpr int kMarginBins = 2;
  static constexpr int kBins = kScaleBins + 2 * kMarginBins;

  static int BinOf(float error);

  std::array<double, kBins> counts_{};
  double total_ = 0.0;
};

}  // namespace tyxlab
