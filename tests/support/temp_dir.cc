/*
 * Creates a uniquely named directory, resolves and writes files inside it, and deletes the whole
 * tree on destruction.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "utils/exception.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace tyxlab {

TempDir::TempDir() : path_(std::filesystem::temp_directory_path() / "tyx-test-XXXXXX") {
  // mkdtemp replaces the X's in place, so path_ then holds the real name.
  if (!mkdtemp(path_.data())) throw Exception("Cannot create directory: " + path_);
}

TempDir::~TempDir() {
  // With an error code, remove_all reports failures here instead of throwing from a destructor.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::Path(std::string_view name) const { return StrCat(path_, '/', name); }

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  const std::filesystem::path path = Path(name);
  std::filesystem::create_directories(path.parent_path());
  WriteWholeFile(path, content);
  return path;
}

std::string ReadRawFile(const std::string& path) {
  return StrCat(std::ifstream(path, std::ios::binary).rdbuf());
}

}  // namespace tyxlab
