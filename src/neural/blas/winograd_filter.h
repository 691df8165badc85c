// Brings 3x3 convolution filters into the form that Winograd's F(2x2, 3x3) algorithm multiplies
// with. A filter g becomes the 4x4 matrix U = G g G', whose entries are numbered row by row as
// "positions"; the convolution is then one matrix product for each position.

#pragma once

#include <cstddef>
#include <vector>

namespace tyxlab {

inline constexpr size_t kWinogradPositions = 16;

// Turns filters laid out [outputs][channels][3][3] into U, laid out [16][channels][outputs].
std::vector<float> WinogradFilterTransformF(const std::vector<float>& filters, size_t outputs,
                                            size_t channels);

// Widens U with zeros to [16][channels_pad][outputs_pad]. Neither size may shrink.
std::vector<float> WinogradFilterZeropadU(const std::vector<float>& U, size_t outputs,
                                          size_t channels, size_t outputs_pad, size_t channels_pad);

}  // namespace tyxlab
