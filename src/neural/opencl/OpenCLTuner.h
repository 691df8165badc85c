// Finds the fastest configuration of the matrix product for one device and one problem size. Trying
// them all takes minutes, so the result is kept in the tuning file and looked up there first.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "neural/opencl/OpenCL.h"
#include "neural/opencl/sgemm_parameters.h"
#include "neural/opencl/sgemm_trials.h"

class Tuner {
 public:
  // The total nanoseconds of a tuner string's runs; nothing when it does not work.
  using Stopwatch = std::function<std::optional<uint64_t>(const std::string& tuner_string)>;

  // `opencl` and `params` must outlive the tuner. Without `lists`, `params` choose them.
  Tuner(const OpenCL& opencl, const OpenCLParams& params, cl::Context context, cl::Device device,
        const std::optional<tyxlab::ParameterLists>& lists = std::nullopt);

  // The stored tuner string, or else a fresh one, which is saved. With `tune_only`, a fresh tuning
  // ends the process.
  std::string find_or_tune_sgemm(int m, int n, int k, int batch_size) const;

  // The tuner string of the fastest configuration that computes correctly.
  std::string tune_sgemm(int m, int n, int k, int batch_size, int runs) const;

  // Reports a failure but does not throw: the tuning still serves this run.
  void save_sgemm_tuning(int m, int n, int k, int batch_size,
                         const std::string& tuner_string) const;

  // Reads `n` as a number with one digit for each list, the first being the least significant.
  static tyxlab::ParameterSet get_parameters_by_int(const tyxlab::ParameterLists& lists, int n);

  // Whether the tile divides evenly among the work items. Unless the search is exhaustive, A and B
  // must also be copied alike, by the work-group in its own shape.
  static bool is_valid_sgemm_config(const tyxlab::ParameterSet& parameters, bool exhaustive);

  static std::vector<tyxlab::ParameterSet> valid_configs(const tyxlab::ParameterLists& lists,
                                                         bool exhaustive);

  // Reports each new record, and returns the first of the fastest. Throws when none works.
  static std::string find_fastest(const std::vector<tyxlab::ParameterSet>& configs,
                                  const tyxlab::SgemmProblem& problem, int runs,
                                  const Stopwatch& stopwatch);

 private:
  const OpenCL& m_opencl;
  const OpenCLParams& m_params;
  const cl::Context m_context;
  const cl::Device m_device;
  const tyxlab::ParameterLists m_lists;
};
