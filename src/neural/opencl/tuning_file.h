// The tuning file, which all devices and problem sizes share. Each has one line:
//
//   0;XgemmBatched;<m>;<n>;<k>;<batch size>;<tuner string>;<device>
//
// The first field is the version of the format. The file is not locked: of two processes that save
// at once, the later one wins.

#pragma once

#include <optional>
#include <string>

#include "neural/opencl/sgemm_trials.h"

namespace tyxlab {

// The first tuner string for this problem and device, damaged or not. A file that cannot be read
// has none.
std::optional<std::string> FindTuning(const std::string& path, const SgemmProblem& problem,
                                      const std::string& device);

// Drops the lines of this problem and device, keeps all others, and appends the new one. The file
// is replaced in one step; after a failure it is as it was.
[[nodiscard]] bool SaveTuning(const std::string& path, const SgemmProblem& problem,
                              const std::string& device, const std::string& tuner_string);

}  // namespace tyxlab
