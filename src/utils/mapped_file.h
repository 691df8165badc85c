// A whole file in memory, read-only, for files that are large and read at random. The system loads
// a page when it is first touched and shares it with every process that maps the file.

#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tyxlab {

class MappedFile {
 public:
  // Throws an Exception that names the file when it cannot be mapped.
  explicit MappedFile(const std::string& path);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(start_), size_}; }

 private:
  void* start_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tyxlab
