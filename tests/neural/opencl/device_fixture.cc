#include "neural/opencl/device_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "support/matchers.h"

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

}  // namespace tyxlab
