// The files of the "recordreplay" backend. A file is a row of records, one for each sample that was
// evaluated: a 64-bit hash of its input planes, a signed 32-bit count, and that many floats, all in
// the machine's byte order.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "neural/network.h"

namespace tyxlab {

struct SampleRecord {
  uint64_t hash = 0;
  // What the caller read, in the order it did.
  std::vector<float> values = {};
};

using ReplayTable = std::unordered_map<uint64_t, std::vector<float>>;

uint64_t RecordHash(const InputPlanes& planes);

// Creates the file if need be, and returns whether all was written. Any thread may call it: the
// records of one call stay together.
[[nodiscard]] bool AppendRecords(const std::string& path, std::span<const SampleRecord> records);

// For each hash, the first of its records that holds a value. A last record that is cut off is
// dropped. Throws when the file cannot be read.
ReplayTable LoadReplayTable(const std::string& path);

}  // namespace tyxlab
