#include "neural/loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "neural/activation.h"
#include "neural/invalid_weights.h"
#include "utils/commandline.h"
#include "utils/exception.h"
#include "utils/files.h"
#include "utils/filesystem.h"
#include "utils/little_endian.h"
#include "utils/logging.h"
#include "utils/version.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;

constexpr size_t kMaxContentSize = std::numeric_limits<int32_t>::max();
constexpr std::string_view kEmbeddedMarker = "Tyx!";

// Autodiscovery passes over smaller files, and judges the others by this much of their content.
constexpr off_t kMinDiscoveredSize = 500000;
constexpr size_t kHeadSize = 256;

std::string ReadContent(GzReader& reader) {
  std::string content = reader.Read(kMaxContentSize);
  if (!reader.Read(1).empty()) RefuseWeights("too large");
  return content;
}

std::string ReadOwnFile(const std::string& path) {
  GzReader reader(path);
  if (!reader.is_open()) throw Exception("Cannot read weights from " + path);
  return ReadContent(reader);
}

// Empty when the stored length points outside the executable.
std::string ReadEmbeddedFile(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw Exception("Cannot read weights from " + path);

  std::array<char, sizeof(int32_t) + kEmbeddedMarker.size()> buffer;
  const std::string_view trailer(buffer.data(), buffer.size());
  if (fseeko(file.get(), -std::ssize(buffer), SEEK_END) != 0 ||
      std::fread(buffer.data(), buffer.size(), 1, file.get()) != 1 ||
      !trailer.ends_with(kEmbeddedMarker)) {
    throw Exception("No embedded file detected.");
  }

  const int64_t file_size = ftello(file.get());
  const int64_t length = static_cast<int32_t>(LoadLittleEndian<uint32_t>(trailer.data()));
  const int64_t start = file_size - std::ssize(trailer) - length;
  if (start < 0 || length < 0) return "";

  // The trailer is kept from the reader, to which some lengths look like another gzip stream.
  GzReader reader(path, start, length);
  if (!reader.is_open()) throw Exception("Cannot process file " + path);
  return ReadContent(reader);
}

constexpr uint32_t VersionNumber(uint32_t major, uint32_t minor, uint32_t patch) {
  return major * 1000000 + minor * 1000 + patch;
}

void CheckVersion(const pbtyxlab::EngineVersion& version) {
  constexpr uint32_t kOwn = VersionNumber(kVersionMajor, kVersionMinor, kVersionPatch);
  // Not a release: a file that names it loads in every version.
  constexpr uint32_t kAlwaysAccepted = VersionNumber(97, 98, 99);
  const uint32_t required = VersionNumber(version.major(), version.minor(), version.patch());
  if (required <= kOwn || required == kAlwaysAccepted) return;
  RefuseWeights("tyx version >= ", GetVersionStr(version.major(), version.minor(), version.patch()),
                " required");
}

// Spells out what older files leave implied, so that nothing else has to know about them.
void UpgradeNetworkFormat(pbtyxlab::Net& net) {
  const bool is_described = net.format().has_network_format();
  NetworkFormat& format = *net.mutable_format()->mutable_network_format();
  const auto set_with_classical_heads = [&](NetworkFormat::NetworkStructure structure) {
    format.set_network(structure);
    format.set_policy(NetworkFormat::POLICY_CLASSICAL);
    format.set_value(NetworkFormat::VALUE_CLASSICAL);
  };

  if (!is_described) {
    format.set_input(NetworkFormat::INPUT_CLASSICAL_112_PLANE);
    format.set_output_format(1);
    set_with_classical_heads(NetworkFormat::NETWORK_CLASSICAL_WITH_HEADFORMAT);
  } else if (format.network() == NetworkFormat::NETWORK_CLASSICAL) {
    set_with_classical_heads(NetworkFormat::NETWORK_CLASSICAL_WITH_HEADFORMAT);
  } else if (format.network() == NetworkFormat::NETWORK_SE) {
    set_with_classical_heads(NetworkFormat::NETWORK_SE_WITH_HEADFORMAT);
  } else if (format.network() == NetworkFormat::NETWORK_SE_WITH_HEADFORMAT &&
             !net.weights().encoder().empty()) {
    format.set_network(NetworkFormat::NETWORK_ATTENTIONBODY_WITH_HEADFORMAT);
    if (net.weights().has_smolgen_w()) {
      format.set_smolgen_activation(ACTIVATION_SWISH);
      format.set_ffn_activation(ACTIVATION_SQRRELU);
    }
  }
}

// The large files of a directory and of its `networks` folder, newest first.
std::vector<std::string> ListCandidates(const std::string& directory) {
  std::vector<std::pair<time_t, std::string>> files;
  for (const std::string& folder : {directory, directory + "/networks"}) {
    for (const std::string& name : GetFileList(folder)) {
      const std::string path = folder + "/" + name;
      struct stat status;
      if (stat(path.c_str(), &status) == 0 && status.st_size >= kMinDiscoveredSize) {
        files.emplace_back(status.st_mtime, path);
      }
    }
  }
  std::sort(files.begin(), files.end(), std::greater());

  std::vector<std::string> paths;
  for (auto& [time, path] : files) paths.push_back(std::move(path));
  return paths;
}

// Empty when the file cannot be read.
std::string ReadHead(const std::string& path) {
  try {
    GzReader reader(path);
    return reader.is_open() ? reader.Read(kHeadSize) : "";
  } catch (const Exception&) {
    return "";
  }
}

// Such a file cannot be loaded, but finding it tells its owner why.
bool LooksLikeText(const std::string& head) {
  int format_version = 0;
  return std::istringstream(head) >> format_version && format_version == 2;
}

// The magic follows the one-byte tag of its field.
bool LooksLikeMessage(std::string_view head) {
  return head.size() >= 1 + sizeof(kWeightMagic) &&
         LoadLittleEndian<uint32_t>(&head[1]) == kWeightMagic;
}

}  // namespace

pbtyxlab::Net LoadWeightsFromFile(const std::string& path) {
  return ParseWeights(path == CommandLine::BinaryName() ? ReadEmbeddedFile(path)
                                                        : ReadOwnFile(path));
}

pbtyxlab::Net ParseWeights(std::string_view content) {
  if (content.size() < 2) RefuseWeights("too small");
  if (content.starts_with("1\n")) RefuseWeights("no longer supported");
  if (content.starts_with("2\n")) {
    throw Exception(
        "Text format weights files are no longer supported. Use a command line tool to convert it "
        "to the new format.");
  }

  pbtyxlab::Net net;
  net.ParseFromString(content);
  if (net.magic() != kWeightMagic) RefuseWeights("bad header");
  CheckVersion(net.min_version());
  if (net.has_weights() && net.format().weights_encoding() != pbtyxlab::Format::LINEAR16) {
    RefuseWeights("unsupported encoding");
  }
  UpgradeNetworkFormat(net);
  return net;
}

std::string FindLatestWeightsFile() {
  std::vector<std::string> directories = {CommandLine::BinaryDirectory()};
  if (const std::string data = GetUserDataDirectory(); !data.empty()) {
    directories.push_back(data + "tyx");
  }

  for (const std::string& directory : directories) {
    for (const std::string& path : ListCandidates(directory)) {
      const std::string head = ReadHead(path);
      const bool is_text = LooksLikeText(head);
      if (!is_text && !LooksLikeMessage(head)) continue;
      LOG_STDERR << "Found " << (is_text ? "txt" : "pb") << " network file: " << path;
      return path;
    }
  }
  LOG_FILE << "Network weights file not found.";
  return "";
}

}  // namespace tyxlab
