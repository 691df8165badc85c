// A backend's device with its context and its compiled, tuned program. Once initialised it is only
// read, so all computations share it without a lock.
//
// Set-up fails with std::runtime_error, or with the cl::Error of the failing call.

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "neural/opencl/cl_api.h"
#include "neural/opencl/sgemm_parameters.h"

struct OpenCLParams {
  // The index of the device; one that no device has leaves the choice to the scores.
  int gpu = -1;
  // Ends the process after a fresh tuning.
  bool tune_only = false;
  // Tunes even when the tuning file has a result.
  bool force_tune = false;
  bool tune_exhaustive = false;
  int tune_batch_size = 1;
  std::string tuner_file;
};

class OpenCL {
 public:
  // `channels` is the width of the residual tower, for which the matrix product is tuned.
  void initialize(int channels, const OpenCLParams& params);

  // Selects the device and creates its context: the part of `initialize` that the tuner needs.
  void open_device(int gpu);

  // What identifies the device in the tuning file.
  std::string get_device_name() const;

  cl::Device m_device;
  cl::Context m_context;
  cl::Program m_program;
  std::string m_cl_args;
  tyxlab::SgemmTuners m_sgemm_tuners;
  // The multiple of work items that the device prefers in a work-group.
  size_t m_wavefront_size = 0;
  size_t m_max_workgroup_size = 0;
  std::vector<size_t> m_max_workgroup_dims;

 private:
  void create_program();
  void build_program(const std::string& tuner_string);
  void query_work_group_limits();
};
