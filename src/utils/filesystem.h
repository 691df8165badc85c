// Directories: making and listing them, and finding the user's own.

#pragma once

#include <string>
#include <vector>

namespace tyxlab {

// Creates one directory, not its parents. A directory of that name that already exists is no error;
// any other entry of that name is.
void CreateDirectory(const std::string& path);

// The bare names of the regular files, and of the links to such, in the order of the system. A
// directory that cannot be read has none.
std::vector<std::string> GetFileList(const std::string& directory);

// Each of these is the path of an existing directory, ending in "/", or empty when there is none.
std::string GetUserCacheDirectory();
std::string GetUserConfigDirectory();
std::string GetUserDataDirectory();

// The program's own directory in the user's cache, ending in "/" and created if need be. Without a
// cache it is empty, so that a name appended to it lies in the working directory.
std::string PrepareCacheDirectory();

}  // namespace tyxlab
