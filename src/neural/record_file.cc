#include "neural/record_file.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "neural/planes.h"
#include "utils/exception.h"
#include "utils/mutex.h"

namespace tyxlab {
namespace {

constexpr uint64_t kHashSeed = 0x2134435d4534;

template <typename T>
void Put(std::ostream& file, T value) {
  file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool Get(std::istream& file, T& value) {
  return !file.read(reinterpret_cast<char*>(&value), sizeof value).fail();
}

// The values are read one by one, so a damaged count claims no more memory than the file fills.
std::optional<SampleRecord> ReadRecord(std::istream& file) {
  SampleRecord record;
  int32_t count = 0;
  if (!Get(file, record.hash) || !Get(file, count)) return std::nullopt;
  for (int32_t i = 0; i < count; ++i) {
    if (!Get(file, record.values.emplace_back())) return std::nullopt;
  }
  return record;
}

}  // namespace

uint64_t RecordHash(const InputPlanes& planes) { return HashPlanes(kHashSeed, planes); }

bool AppendRecords(const std::string& path, std::span<const SampleRecord> records) {
  static Mutex mutex;
  const std::lock_guard lock(mutex);

  std::error_code no_size;
  const std::uintmax_t former_size = std::filesystem::file_size(path, no_size);
  std::ofstream file(path, std::ios::binary | std::ios::app);
  for (const SampleRecord& record : records) {
    Put(file, record.hash);
    Put(file, static_cast<int32_t>(record.values.size()));
    for (const float value : record.values) Put(file, value);
  }
  file.close();
  // Half a record would make nonsense of all that are appended after it.
  if (!file && !no_size) std::filesystem::resize_file(path, former_size, no_size);
  return !file.fail();
}

ReplayTable LoadReplayTable(const std::string& path) {
  // Not through ReadWholeFile: a hash may begin with the bytes that announce gzip.
  std::ifstream file(path, std::ios::binary);
  ReplayTable table;
  while (std::optional<SampleRecord> record = ReadRecord(file)) {
    if (!record->values.empty()) table.try_emplace(record->hash, std::move(record->values));
  }
  if (file.bad() || !file.eof()) throw Exception("Cannot read replay file " + path);
  return table;
}

}  // namespace tyxlab
