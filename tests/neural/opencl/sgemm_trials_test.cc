/*
 * Tests the trial runs used for tuning: the generator of their padded matrices, and the timing of
 * a kernel, which also reports whether the kernel worked. A `SgemmTrials` is made for one source
 * and one problem and then reused for several parameter strings, so what one run leaves behind
 * could affect the next.
 */
#include "neural/opencl/sgemm_trials.h"

#include "neural/opencl/device_fixture.h"
#include "neural/opencl/kernel_sources.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

TEST(SgemmData, FollowsItsRuleAndPadsWithZeros) {
  constexpr size_t kWidth = 8;
  constexpr size_t kHeight = 170;
  // The buffer starts out full of nines, so padding that is never written would show.
  std::vector<float> x(11 * kHeight * kWidth, 9.0f);
  sgemm_generate_data(x, 6, 161, 11, kWidth, kHeight);
  const auto at = [&](size_t matrix, size_t row, size_t column) {
    return x[(matrix * kHeight + row) * kWidth + column];
  };
  // The values fit hundredths of (row xor column) + matrix - 50, with the remainder taken at 100:
  // 3 xor 5 is 6, which gives -0.44, while 160 gives 110 and so 0.1.
  EXPECT_FLOAT_EQ(at(0, 3, 5), -0.44f);
  EXPECT_FLOAT_EQ(at(0, 160, 0), 0.1f);
  EXPECT_FLOAT_EQ(at(10, 100, 3), 0.63f);
  // Column 6 and row 161 are the first ones past the data, which is 6 wide and 161 high.
  EXPECT_EQ(at(0, 3, 6), 0.0f);
  EXPECT_EQ(at(10, 161, 0), 0.0f);
}

class SgemmTest : public DeviceTest {
 protected:
  SgemmTrials MakeTrials(std::string_view source, const SgemmProblem& problem) const {
    return SgemmTrials(opencl_.m_context, opencl_.m_device, source, cl_args, problem);
  }
};

// No size is a multiple of a tile, and each spans more than one.
TEST_F(SgemmTest, AgreesWithTheHostUnderEveryKindOfParameter) {
  const char* const kNames[] = {"MWG", "NWG", "KWG", "MDIMC", "NDIMC", "MDIMA", "NDIMB",
                                "KWI", "VWM", "VWN", "STRM",  "STRN",  "SA",    "SB"};
  const int kConfigs[][std::size(kNames)] = {
      {16, 16, 32, 8, 8, 8, 8, 2, 1, 1, 0, 0, 0, 0},
      {64, 32, 16, 8, 8, 8, 8, 8, 2, 2, 1, 0, 0, 0},
      {32, 64, 32, 8, 16, 16, 8, 2, 1, 2, 0, 1, 1, 0},
      {64, 64, 16, 16, 8, 8, 32, 2, 4, 1, 1, 0, 0, 1},
      {64, 64, 32, 8, 8, 8, 8, 8, 8, 4, 0, 1, 1, 1},
      {64, 64, 16, 8, 8, 32, 8, 2, 1, 8, 1, 1, 1, 1},
  };
  SgemmTrials trials = MakeTrials(sourceCode_sgemm, {.m = 66, .n = 70, .k = 35, .batch_size = 2});
  for (const auto& config : kConfigs) {
    ParameterSet parameters;
    for (size_t i = 0; i < std::size(kNames); ++i) parameters[kNames[i]] = config[i];
    EXPECT_TRUE(trials.Time(ToTunerString(parameters), 1)) << ToTunerString(parameters);
  }
}

TEST_F(SgemmTest, LeavesItToTheDeviceToRefuseAHugeProblem) {
  // The result alone would need 2^6 * 2^30 * 2^4 = 2^40 floats, a count that does not fit in 32
  // bits. The error has to come from OpenCL itself, hence `cl::Error`.
  EXPECT_THROW(MakeTrials(sourceCode_sgemm, {.m = 64, .n = 1 << 30, .k = 64, .batch_size = 16}),
               cl::Error);
}

TEST_F(SgemmTest, RejectsKernelsThatDoNotWork) {
  // The faults take effect after the real kernel has left a right result in the buffer.
  const std::string source = StrCat("#ifndef FAULT\n", sourceCode_sgemm, R"(
    #else
    __kernel void XgemmBatched(int m, int n, int k, __global float* A, __global float* B,
                               __global float* C) {
      if (FAULT == 1) C[0] = as_float(0x7fc00000);
      if (FAULT == 2 && get_global_id(0) + get_global_id(1) == 0) {
        for (int i = 0; i < m * n; ++i) C[i] = 1.0f;
      }
    }
    #endif
  )");
  // The problem is as large as one tile of the plain tuning: MWG=16, NWG=16 and KWG=32.
  SgemmTrials trials = MakeTrials(source, {.m = 16, .n = 16, .k = 32, .batch_size = 1});
  // Nothing written, not a number, a wrong number, and a configuration that cannot be built.
  for (const char* fault : {" -DFAULT=0", " -DFAULT=1", " -DFAULT=2", " -DKWI=5"}) {
    // A good run before each fault leaves the right answer behind. Unless the buffer is reset
    // between runs, the kernel that writes nothing would pass. A failed build has to return false
    // too, not throw.
    ASSERT_TRUE(trials.Time(kPlainTuning, 1));
    EXPECT_FALSE(trials.Time(StrCat(kPlainTuning, fault), 1)) << fault;
  }
}

}  // namespace
}  // namespace tyxlab
