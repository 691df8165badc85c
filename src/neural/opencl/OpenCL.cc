/*
 * Prepares a device for computing: it selects the device, opens a context, gathers the kernel
 * sources, tunes the matrix product and compiles the program with the result. The steps have a
 * fixed order, as each reads members that earlier ones filled. The tuner works with the device and
 * the context, the build needs the tuner's string, and the work-group query needs a built kernel.
 * Errors from creating the context, the program or its build are logged in detail and replaced by
 * a std::runtime_error.
 */
#include "neural/opencl/OpenCL.h"

#include <stdexcept>

#include "neural/blas/winograd_filter.h"
#include "neural/opencl/OpenCLTuner.h"
#include "neural/opencl/device_choice.h"
#include "neural/opencl/kernel_sources.h"
#include "utils/logging.h"
#include "utils/strings.h"

using namespace tyxlab;

void OpenCL::initialize(int channels, const OpenCLParams& params) {
  LOG_STDERR << "Initializing OpenCL.";
  open_device(params.gpu);
  create_program();

  // Tunes the product that convolve3 launches for the tower: a channels by channels filter times
  // the tiles of a batch, once for each Winograd position.
  const std::string tuner_string =
      Tuner(*this, params, m_context, m_device)
          .find_or_tune_sgemm(channels, params.tune_batch_size * kBoardTiles, channels,
                              kWinogradPositions);
  // Parsing comes first because it says more plainly than a compiler what is wrong with the text.
  m_sgemm_tuners =
      SgemmTuners::Parse(tuner_string, m_device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>());
  build_program(tuner_string);
  query_work_group_limits();
}

void OpenCL::open_device(int gpu) {
  m_device = SelectDevice(gpu);
  m_cl_args = cl_args;
  try {
    m_context = cl::Context(m_device);
  } catch (const cl::Error& error) {
    LOG_STDERR << "Error creating OpenCL context: " << Describe(error);
    throw std::runtime_error("Error creating OpenCL context.");
  }
}

std::string OpenCL::get_device_name() const {
  return StrCat("OpenCL: ", m_device.getInfo<CL_DEVICE_VENDOR>(), ' ',
                m_device.getInfo<CL_DEVICE_NAME>(), " @ ",
                m_device.getInfo<CL_DEVICE_MAX_CLOCK_FREQUENCY>(), "MHz");
}

void OpenCL::create_program() {
  try {
    m_program = cl::Program(
        m_context, StrCat(sourceCode_config, sourceCode_convolve1, sourceCode_convolve3,
                          sourceCode_se, sourceCode_sgemm, sourceCode_sgemv, sourceCode_policymap));
  } catch (const cl::Error& error) {
    LOG_STDERR << "Error getting kernels: " << Describe(error);
    throw std::runtime_error("Error getting OpenCL kernels.");
  }
}

void OpenCL::build_program(const std::string& tuner_string) {
  try {
    // The strings are joined with nothing in between, so one of them has to bring the space that
    // separates the options.
    m_program.build((m_cl_args + tuner_string).c_str());
  } catch (const cl::Error&) {
    LOG_STDERR << "Error building kernels: "
               << m_program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(m_device) << '.';
    throw std::runtime_error("Error building OpenCL kernels.");
  }
}

void OpenCL::query_work_group_limits() {
  // This kernel object exists only to be asked for its preferred multiple, which requires a built
  // program. convolve3 rounds its tile count up to the result.
  m_wavefront_size = cl::Kernel(m_program, "XgemmBatched")
                         .getWorkGroupInfo<CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE>(m_device);
  LOG_STDERR << "Wavefront/Warp size: " << m_wavefront_size << '\n';

  m_max_workgroup_size = m_device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>();
  m_max_workgroup_dims = m_device.getInfo<CL_DEVICE_MAX_WORK_ITEM_SIZES>();
  std::string dimensions;
  for (const size_t size : m_max_workgroup_dims) dimensions += StrCat(' ', size);
  LOG_STDERR << "Max workgroup size: " << m_max_workgroup_size;
  LOG_STDERR << "Max workgroup dimensions:" << dimensions;
}
