/*
 * Picks the device to compute on, and logs what it finds on the way. SelectDevice walks the
 * platforms and their devices, and fills a list of candidates and a list of scores in step, so
 * that one index fits both. ChooseDevice then settles the index from the scores and the request
 * alone. A missing driver or a platform that cannot list its devices merely yields no candidates;
 * the exception comes at the end, if nothing can be chosen.
 */
#include "neural/opencl/device_choice.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// CL_PLATFORM_NOT_FOUND_KHR: how the loader says that no driver is installed.
constexpr cl_int kNoPlatform = -1001;

// The names are searched for in a lower-cased vendor string, so they must be lower case
// themselves. Points add up over the names that match.
constexpr struct {
  std::string_view name;
  int points;
} kVendors[] = {{"advanced micro devices", 1000}, {"amd", 1000}, {"nvidia", 1000}, {"intel", 500}};
constexpr int kGpuPoints = 100;
// Version 3.0 is worth 30 points, less than the 100 for a GPU, which in turn is less than the
// points of a listed vendor. So vendor counts first, then type, then version.
constexpr float kPointsPerVersion = 10.0f;

struct Candidate {
  cl::Platform platform;
  float platform_version;
  cl::Device device;
};

std::vector<cl::Platform> GetPlatforms() {
  std::vector<cl::Platform> platforms;
  try {
    cl::Platform::get(&platforms);
  } catch (const cl::Error& error) {
    // An empty list lets SelectDevice report zero platforms and fail with its own message; other
    // errors go on to the caller.
    if (error.err() == kNoPlatform) return {};
    LOG_STDERR << "OpenCL: " << error.what();
    throw;
  }
  return platforms;
}

std::vector<cl::Device> GetDevices(const cl::Platform& platform) {
  std::vector<cl::Device> devices;
  try {
    platform.getDevices(CL_DEVICE_TYPE_ALL, &devices);
  } catch (const cl::Error& error) {
    LOG_STDERR << "Error getting device(s): " << Describe(error) << '\n';
    // The error stops here, so that the devices of other platforms can still be chosen.
    return {};
  }
  return devices;
}

std::string DisplayName(const cl::Device& device) {
  std::string name = device.getInfo<CL_DEVICE_NAME>();
  // For a name of nothing but whitespace the search returns npos, and the erase leaves an empty
  // string.
  return name.erase(0, name.find_first_not_of(kWhitespace));
}

const char* TypeName(cl_device_type type) {
  // The type is a bit field, and a value with several bits set matches no case.
  switch (type) {
    case CL_DEVICE_TYPE_CPU:
      return "CPU";
    case CL_DEVICE_TYPE_GPU:
      return "GPU";
    case CL_DEVICE_TYPE_ACCELERATOR:
      return "Accelerator";
    default:
      return "Unknown";
  }
}

// Returns the platform's version.
float ReportPlatform(const cl::Platform& platform) {
  const std::string version = platform.getInfo<CL_PLATFORM_VERSION>();
  LOG_STDERR << "Platform version: " << version;
  LOG_STDERR << "Platform profile: " << platform.getInfo<CL_PLATFORM_PROFILE>();
  LOG_STDERR << "Platform name:    " << platform.getInfo<CL_PLATFORM_NAME>();
  LOG_STDERR << "Platform vendor:  " << platform.getInfo<CL_PLATFORM_VENDOR>();
  return PlatformVersion(version);
}

// Returns the device's score.
int ReportDevice(const cl::Device& device, size_t index, float platform_version) {
  const cl_device_type type = device.getInfo<CL_DEVICE_TYPE>();
  const std::string vendor = device.getInfo<CL_DEVICE_VENDOR>();
  const int score = DeviceScore(vendor, type, platform_version);
  LOG_STDERR << "Device ID:      " << index;
  LOG_STDERR << "Device name:    " << DisplayName(device);
  LOG_STDERR << "Device type:    " << TypeName(type);
  LOG_STDERR << "Device vendor:  " << vendor;
  LOG_STDERR << "Device driver:  " << device.getInfo<CL_DRIVER_VERSION>();
  LOG_STDERR << "Device speed:   " << device.getInfo<CL_DEVICE_MAX_CLOCK_FREQUENCY>() << " MHZ";
  LOG_STDERR << "Device cores:   " << device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>() << " CU";
  LOG_STDERR << "Device score:   " << score;
  return score;
}

}  // namespace

cl::Device SelectDevice(int requested_index) {
  const std::vector<cl::Platform> platforms = GetPlatforms();
  LOG_STDERR << "Detected " << platforms.size() << " OpenCL platforms.";

  std::vector<Candidate> candidates;
  std::vector<int> scores;
  for (const cl::Platform& platform : platforms) {
    const float version = ReportPlatform(platform);
    for (const cl::Device& device : GetDevices(platform)) {
      // The list's size before the push is the index this device is about to get, so the logged ID
      // is the one to request. IDs run on across platforms: after two devices on the first, the
      // next platform starts at 2.
      scores.push_back(ReportDevice(device, candidates.size(), version));
      candidates.push_back({.platform = platform, .platform_version = version, .device = device});
    }
  }

  const std::optional<size_t> index = ChooseDevice(scores, requested_index);
  if (!index) throw std::runtime_error("No suitable OpenCL device found.");
  const Candidate& chosen = candidates[*index];
  LOG_STDERR << "Selected platform: " << chosen.platform.getInfo<CL_PLATFORM_NAME>();
  LOG_STDERR << "Selected device: " << DisplayName(chosen.device);
  LOG_STDERR << "with OpenCL " << std::fixed << std::setprecision(1) << chosen.platform_version
             << " capability.";
  return chosen.device;
}

// From "OpenCL 1.2 ..." the first word is dropped and 1.2 is read; what follows is ignored. Text
// without a number in second place gives 0.
float PlatformVersion(const std::string& version_text) {
  std::string first_word;
  float version = 0.0f;
  return std::istringstream(version_text) >> first_word >> version ? version : 0.0f;
}

// Takes `vendor` by value because it is lowered in place. A GPU from "NVIDIA Corporation" with
// version 3.0 scores 1000 + 100 + 30 = 1130; a CPU of an unlisted vendor with version 2.0 scores
// 20.
int DeviceScore(std::string vendor, cl_device_type type, float platform_version) {
  std::transform(vendor.begin(), vendor.end(), vendor.begin(), AsciiToLower);
  int points = type == CL_DEVICE_TYPE_GPU ? kGpuPoints : 0;
  for (const auto& known : kVendors) {
    if (vendor.find(known.name) != std::string::npos) points += known.points;
  }
  return static_cast<int>(static_cast<float>(points) + platform_version * kPointsPerVersion);
}

// A request within range wins whatever its score; a negative or too large one means automatic
// choice. Scores 530, 1130 and 1130 with request 7 give index 1, as max_element returns the first
// of equals.
std::optional<size_t> ChooseDevice(std::span<const int> scores, int requested_index) {
  if (requested_index >= 0 && requested_index < std::ssize(scores)) return requested_index;
  const auto best = std::max_element(scores.begin(), scores.end());
  // The check for an empty list must come first, since `best` cannot be dereferenced then.
  if (best == scores.end() || *best <= 0) return std::nullopt;
  return best - scores.begin();
}

}  // namespace tyxlab
