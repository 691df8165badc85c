// The compile-time parameters of the matrix product, which kernels/sgemm.cl explains. They travel
// as a "tuner string": compile options of the form " -DKWG=32 -DKWI=2 ...", which the tuner makes,
// the tuning file stores and the host reads its padding and launch sizes back from.

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "neural/opencl/cl_api.h"

namespace tyxlab {

// How many tiles a Winograd convolution cuts a board into.
inline constexpr int kBoardTiles = 16;

constexpr size_t RoundUp(size_t value, size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// The values to try for each parameter.
using ParameterLists = std::vector<std::pair<std::string, std::vector<uint64_t>>>;
// One configuration.
using ParameterSet = std::map<std::string, uint64_t>;

ParameterLists SgemmParameterLists(bool exhaustive);

// Each parameter as `prefix`, its name, "=" and its value, with a blank in front.
std::string ListParameters(const ParameterSet& parameters, const std::string& prefix);

inline std::string ToTunerString(const ParameterSet& parameters) {
  return ListParameters(parameters, "-D");
}

// The parameters that the host needs. The kernel handles whole tiles only, so the matrices are
// padded: m counts a convolution's outputs, n its tiles and k its input channels.
struct SgemmTuners {
  // Logs what is wrong with a damaged text and throws std::runtime_error. A work-group of more than
  // `max_group_items` counts as damage.
  static SgemmTuners Parse(const std::string& tuner_string, size_t max_group_items = SIZE_MAX);

  size_t m_ceil(size_t m) const { return RoundUp(RoundUp(m, mwg), vwm); }
  size_t n_ceil(size_t n) const { return RoundUp(RoundUp(n, nwg), vwn); }
  size_t k_ceil(size_t k) const { return RoundUp(RoundUp(k, kwg), vwm); }

  cl::NDRange GlobalSize(size_t m, size_t n, size_t matrices) const {
    return {m_ceil(m) / mwg * mdimc, n_ceil(n) / nwg * ndimc, matrices};
  }
  cl::NDRange LocalSize() const { return {mdimc, ndimc, 1}; }

  size_t mwg = 0;
  size_t nwg = 0;
  size_t kwg = 0;
  size_t vwm = 0;
  size_t vwn = 0;
  size_t mdimc = 0;
  size_t ndimc = 0;
};

}  // namespace tyxlab
