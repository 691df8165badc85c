/*
 * Sorts errors into logarithmic bins and draws each bin's share of the total as a column of text.
 * Add counts through BinOf, and Chart scales the counts when it is called, so more errors may be
 * added afterwards.
 */
#include "neural/error_histogram.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace tyxlab {
namespace {

constexpr int kRows = 100;
constexpr double kRowHeight = 0.01;
constexpr int kRowsPerLabel = 5;

}  // namespace

int ErrorHistogram::BinOf(float error) {
  if (error <= 0.0f || std::isnan(error)) return 0;
  // Half a decade more puts each power of ten in the middle of its bins.
  const double step = std::floor((std::log10(double{error}) - kMinExponent) * kBinsPerDecade +
                                 kBinsPerDecade / 2.0);
  if (step < 0) return 0;
  // Infinity ends here too, before the cast to int, which could not hold it. On the scale, 0.01
  // gives floor(13 * 5 + 2.5) = 67 and so bin 69.
  if (step >= kScaleBins) return kBins - 1;
  return static_cast<int>(step) + kMarginBins;
}

void ErrorHistogram::Add(float error) {
  ++counts_[BinOf(error)];
  ++total_;
}

std::string ErrorHistogram::Chart() const {
  std::ostringstream chart;
  const double top = *std::max_element(counts_.begin(), counts_.end()) / total_ + 2 * kRowHeight;
  for (int row = 0; row < kRows; ++row) {
    const double level = 1 - kRowHeight * row;
    if (level > top) continue;
    const bool labelled = row % kRowsPerLabel == 0;
    if (labelled) {
      chart << std::setw(5) << std::setprecision(2) << level << " +";
    } else {
      chart << "      |";
    }
    for (const double count : counts_) {
      // The threshold is the row's lower edge, so even a share of 0.001 shows in the bottom row.
      chart << (count / total_ > (kRows - 1 - row) * kRowHeight ? '#' : ' ');
    }
    chart << (labelled ? "+\n" : "|\n");
  }

  chart << "      +";
  // The ticks fall on bins 4, 9 and so on, the middle bins of the powers of ten from 1e-15 up; the
  // last one meets the right border.
  for (int bin = 0; bin < kBins; bin += kBinsPerDecade) chart << "----+";
  chart << "\n   -inf";
  for (int exponent = kMinExponent; exponent <= kMaxExponent; ++exponent) {
    chart << ' ' << std::setw(4) << exponent;
  }
  chart << "  +inf \n";
  return chart.str();
}

}  // namespace tyxlab
