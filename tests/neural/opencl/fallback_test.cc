// `opencl` is the default backend, so the engine has to survive its failure to start.

#include <gmock/gmock.h>

#include "support/scoped_env.h"
#include "support/test_networks.h"
#include "support/tyx_process.h"

namespace tyxlab {
namespace {

void ExpectErrorThenPlayOnTheCpu(const TestNetShape& shape, const std::string& error) {
  const TempDir dir;
  TyxProcess tyx({"--weights=" + dir.Write("net", MakeTestNet(shape).OutputAsString())});
  EXPECT_EQ(tyx.Ask({"go nodes 2"}, "error").back(), error);
  EXPECT_THAT(tyx.Ask({"setoption name Backend value blas", "go nodes 2"}, "bestmove").back(),
              testing::ContainsRegex("^bestmove [a-h][12][a-h][34]"));
}

TEST(OpenCLFallback, AfterARefusedNetwork) {
  ExpectErrorThenPlayOnTheCpu(
      kAttentionPolicyNet,
      "error Policy format POLICY_ATTENTION is not supported by OpenCL backend.");
}

// On macOS the drivers are part of the system and cannot be hidden.
#ifndef __APPLE__
TEST(OpenCLFallback, WithoutAPlatform) {
  const TempDir no_drivers;
  const ScopedEnv vendors("OCL_ICD_VENDORS", no_drivers.path().c_str());
  const ScopedEnv more_drivers("OCL_ICD_FILENAMES", nullptr);
  ExpectErrorThenPlayOnTheCpu(kClassicalNet, "error No suitable OpenCL device found.");
}
#endif

}  // namespace
}  // namespace tyxlab
