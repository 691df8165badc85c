// The fixture of the tests that need an OpenCL device; without one they are skipped. Each distinct
// tuning costs a compilation of the kernels, so the tests use few.

#pragma once

#include <gmock/gmock.h>

#include <string>

#include "neural/opencl/OpenCL.h"
#include "support/temp_dir.h"

namespace tyxlab {

// Pads 112 input planes to 128 rows but 112 outputs to 112 columns.
inline constexpr char kPlainTuning[] =
    " -DKWG=32 -DKWI=2 -DMDIMA=8 -DMDIMC=8 -DMWG=16 -DNDIMB=8 -DNDIMC=8 -DNWG=16 -DSA=0 -DSB=0"
    " -DSTRM=0 -DSTRN=0 -DVWM=1 -DVWN=1";

class DeviceTest : public testing::Test {
 protected:
  void SetUp() override;

  // The tuning file's line for this device.
  std::string TuningLine(int filters, int batch_size, const std::string& tuning) const;

  // Has a device and a context, but no program.
  OpenCL opencl_;
  const TempDir dir_;
  const std::string tuner_file_ = dir_.Path("tuning");
};

}  // namespace tyxlab
