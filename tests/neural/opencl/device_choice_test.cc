/*
 * Table tests for scoring a device by vendor, type and platform version, and for picking a device
 * from a list of scores.
 */
#include "neural/opencl/device_choice.h"

#include <gmock/gmock.h>

#include <vector>

namespace tyxlab {
namespace {

TEST(DeviceChoice, ScoresVendorTypeAndVersion) {
  // The parts of a score add up: 1112 is 1000 for the vendor, 100 for a GPU and 12 for version
  // 1.2. The type has to equal GPU exactly, so with the extra DEFAULT bit just the 21 of version
  // 2.1 remains.
  const struct {
    const char* vendor;
    cl_device_type type;
    const char* version;
    int score;
  } kCases[] = {
      {"NVIDIA Corporation", CL_DEVICE_TYPE_GPU, "OpenCL 1.2 build 7", 1112},
      {"GenuineIntel", CL_DEVICE_TYPE_CPU, "OpenCL 1.2", 512},
      {"Advanced Micro Devices, Inc.", CL_DEVICE_TYPE_GPU, "OpenCL 2.0", 1120},
      {"Advanced Micro Devices (AMD)", CL_DEVICE_TYPE_CPU, "OpenCL 3.0", 2030},
      {"Other", CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, "OpenCL 2.1", 21},
      {"Other", CL_DEVICE_TYPE_CPU, "OpenCL unknown", 0},
      {"Other", CL_DEVICE_TYPE_GPU, "", 100},
  };
  for (const auto& [vendor, type, version, score] : kCases) {
    EXPECT_EQ(DeviceScore(vendor, type, PlatformVersion(version)), score) << vendor << version;
  }
}

TEST(DeviceChoice, TakesTheRequestedDeviceOrTheFirstBest) {
  // A requested index in range wins even with score 0. Index 3 of three devices falls back to the
  // best, and a best score of 0 chooses nothing.
  const struct {
    std::vector<int> scores;
    int requested;
    std::optional<size_t> chosen;
  } kCases[] = {
      {{12, 512, 512}, -1, 1}, {{1112, 0, 1120}, 1, 1}, {{12, 30, 512}, 3, 2},
      {{0}, -1, std::nullopt}, {{}, 0, std::nullopt},
  };
  for (const auto& [scores, requested, chosen] : kCases) {
    EXPECT_EQ(ChooseDevice(scores, requested), chosen) << testing::PrintToString(scores);
  }
}

}  // namespace
}  // namespace tyxlab
