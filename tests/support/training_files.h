// Training files, for the tests that write them in their own process and read them back.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "trainingdata/record.h"
#include "utils/files.h"

namespace tyxlab {

// Gives the tests' home a cache directory, without which files would go to the working directory.
inline void CreateUserCacheDirectory() {
  for (const char* name : {".cache", "Library/Caches"}) {
    std::filesystem::create_directories(std::filesystem::path(std::getenv("HOME")) / name);
  }
}

inline std::vector<V6TrainingData> ReadRecords(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(bytes.size() % sizeof(V6TrainingData), 0);
  std::vector<V6TrainingData> records(bytes.size() / sizeof(V6TrainingData));
  for (size_t i = 0; i < records.size(); ++i) {
    std::memcpy(&records[i], &bytes[i * sizeof(V6TrainingData)], sizeof(V6TrainingData));
  }
  return records;
}

}  // namespace tyxlab
