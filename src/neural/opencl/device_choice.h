// Finding the OpenCL device to compute on. The devices of all platforms are numbered in one
// sequence; the user may name one by its number, and otherwise the best score wins.

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "neural/opencl/cl_api.h"

namespace tyxlab {

// Lists every platform and device on standard error and returns the chosen device. Throws
// std::runtime_error when there is none.
cl::Device SelectDevice(int requested_index);

// The number in a text like "OpenCL 1.2 build note"; 0 without one.
float PlatformVersion(const std::string& version_text);

// A guess at the device's speed: the big vendors, then GPUs, then newer platforms come first.
int DeviceScore(std::string vendor, cl_device_type type, float platform_version);

// The requested index if a device has it, else that of the first best score if it is positive.
std::optional<size_t> ChooseDevice(std::span<const int> scores, int requested_index);

}  // namespace tyxlab
