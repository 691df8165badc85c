#include "neural/opencl/device_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "support/matchers.h"
#include "utils/strings.h"

// PoCL and its compiler keep memory until the process ends. The leak sanitizer calls this by name.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpocl\nleak:libLLVM\nleak:libclang-cpp\n";
}

namespace tyxlab {

void DeviceTest::SetUp() {
  // The tests' processes share the driver's compiled kernels, which it would keep in their homes.
  setenv("POCL_CACHE_DIR", TYX_KERNEL_CACHE, /*overwrite=*/0);
  StderrOf([&] {
    try {
      opencl_.open_device(OpenCLParams().gpu);
    } catch (const std::runtime_error&) {
    }
  });
  if (!opencl_.m_device()) GTEST_SKIP() << "There is no OpenCL device.";
}

std::string DeviceTest::TuningLine(int filters, int batch_size, const std::string& tuning) const {
  return StrCat("0;XgemmBatched;", filters, ';', 16 * batch_size, ';', filters, ";16;", tuning, ';',
                opencl_.get_device_name(), '\n');
}

}  // namespace tyxlab
