// A fresh directory that is removed, with all it holds, at the end of the scope.

#pragma once

#include <string>
#include <string_view>

namespace tyxlab {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string Path(std::string_view name) const;

  // Writes a file, and any directories that its name includes. Returns its path.
  std::string Write(std::string_view name, std::string_view content) const;

 private:
  std::string path_;
};

// The bytes on disk, not decompressed.
std::string ReadRawFile(const std::string& path);

}  // namespace tyxlab
