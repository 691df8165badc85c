/*
 * Creates and lists directories and locates the per-user places for caches, configuration and
 * data. Each lookup gives Find a UserDirectory, and Find returns the path built by PathOf only if
 * it is an existing directory. An empty string means there is none; other results end in a slash,
 * so a name can be appended directly.
 */
#include "utils/filesystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "utils/exception.h"

namespace tyxlab {
namespace {

#ifdef __APPLE__
constexpr bool kIsMacOs = true;
#else
constexpr bool kIsMacOs = false;
#endif

// Where each platform keeps one kind of per-user files.
struct UserDirectory {
  const char* macos_below_home;
  const char* xdg_variable;
  const char* xdg_below_home;
};

// With HOME=/home/user and XDG_CACHE_HOME unset, the cache path outside macOS is
// "/home/user/.cache/".
std::string PathOf(const UserDirectory& directory) {
  // By the XDG rules a value that is not an absolute path counts as unset.
  const char* const chosen = kIsMacOs ? nullptr : std::getenv(directory.xdg_variable);
  if (chosen && chosen[0] == '/') return chosen;

  const char* const home = std::getenv("HOME");
  if (!home) return "";
  return home + std::string("/") +
         (kIsMacOs ? directory.macos_below_home : directory.xdg_below_home);
}

std::string Find(const UserDirectory& directory) {
  const std::string path = PathOf(directory);
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return "";
  return path.ends_with('/') ? path : path + '/';
}

}  // namespace

void CreateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return;
  std::error_code error;
  // A directory that is already there counts as success, but a file of that name does not.
  if (errno == EEXIST && std::filesystem::is_directory(path, error)) return;
  throw Exception("Cannot create directory: " + path);
}

std::vector<std::string> GetFileList(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // The overloads that take an error code end the loop instead of throwing, so a directory that
  // cannot be opened gives an empty list.
  for (std::filesystem::directory_iterator entry(directory, error), end; entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error)) names.push_back(entry->path().filename());
  }
  return names;
}

std::string GetUserCacheDirectory() {
  return Find({"Library/Caches/", "XDG_CACHE_HOME", ".cache/"});
}

std::string GetUserConfigDirectory() {
  return Find({"Library/Preferences/", "XDG_CONFIG_HOME", ".config/"});
}

std::string GetUserDataDirectory() { return Find({"Library/", "XDG_DATA_HOME", ".local/share/"}); }

std::string PrepareCacheDirectory() {
  const std::string cache = GetUserCacheDirectory();
  // Only the last level is created below; without a cache directory for the user the result is
  // empty.
  if (cache.empty()) return "";
  std::string directory = cache + "tyx/";
  CreateDirectory(directory);
  return directory;
}

}  // namespace tyxlab
