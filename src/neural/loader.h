// Finds and reads network files. A network file is one Net message (messages/net.proto), plain or
// compressed with gzip. It may also be appended to the executable, followed by its length as four
// little-endian bytes and by "Tyx!".

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "messages/net.pb.h"

namespace tyxlab {

// The value of Net::magic in every network file.
inline constexpr uint32_t kWeightMagic = 0x3a7;

// Reads the network at `path`, or the appended one when `path` is CommandLine's path of the
// executable. Throws Exception when it cannot be read or ParseWeights refuses it.
pbtyxlab::Net LoadWeightsFromFile(const std::string& path);

// Parses the decompressed content of a network file and brings an old format description up to
// date. Throws Exception unless the magic, the version and the encoding suit this program. Whether
// the tensors fit together is for neural/shape_check.h to say.
pbtyxlab::Net ParseWeights(std::string_view content);

// The newest network file beside the executable or, failing that, in the user's data directory;
// each is searched together with its `networks` folder. Empty when there is none.
std::string FindLatestWeightsFile();

}  // namespace tyxlab
