/*
 * Checks directory creation, file listing and the lookup of per-user directories against real
 * temporary trees. The lookup depends on environment variables, so its test sets them through
 * scoped objects and then changes the tree step by step.
 */
#include "utils/filesystem.h"

#include <filesystem>

#include "support/matchers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tyxlab {
namespace {

TEST(Filesystem, CreatesOneDirectory) {
  const TempDir dir;
  // The parent "a" does not exist yet, and missing parents are not created.
  EXPECT_THAT([&] { CreateDirectory(dir.Path("a/b")); },
              Raises("Cannot create directory: " + dir.Path("a/b")));
  CreateDirectory(dir.Path("a"));
  // Repeating the call on an existing directory is accepted, unlike the call on an existing file
  // below.
  CreateDirectory(dir.Path("a"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("a")));
  const std::string file = dir.Write("file", "");
  EXPECT_THAT([&] { CreateDirectory(file); }, Raises("Cannot create directory: " + file));
}

TEST(Filesystem, ListsFilesAndLinksToFiles) {
  const TempDir dir;
  dir.Write("file", "");
  dir.Write("folder/inner", "");
  for (const std::string target : {"file", "folder", "nothing"}) {
    std::filesystem::create_symlink(target, dir.Path("to-" + target));
  }
  // The folder, the link to it and the dangling link are all left out.
  EXPECT_THAT(GetFileList(dir.path()), testing::UnorderedElementsAre("file", "to-file"));
  EXPECT_THAT(GetFileList(dir.Path("missing")), testing::IsEmpty());
}

#ifndef __APPLE__
TEST(Filesystem, UserDirectoriesExistOrAreEmpty) {
  const TempDir dir;
  // These files matter only because their parent directories then exist.
  dir.Write(".local/share/file", "");
  dir.Write("elsewhere/file", "");
  const ScopedEnv home("HOME", dir.path().c_str());
  const ScopedEnv config("XDG_CONFIG_HOME", dir.Path("elsewhere").c_str());
  EXPECT_EQ(GetUserDataDirectory(), dir.Path(".local/share/"));
  EXPECT_EQ(GetUserConfigDirectory(), dir.Path("elsewhere/"));
  EXPECT_EQ(GetUserCacheDirectory(), "");
  // Without .cache nothing is created; once it exists, only the last level is added.
  EXPECT_EQ(PrepareCacheDirectory(), "");

  CreateDirectory(dir.Path(".cache"));
  EXPECT_EQ(PrepareCacheDirectory(), dir.Path(".cache/tyx/"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path(".cache/tyx")));

  const ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(GetUserDataDirectory(), "");
}
#endif

}  // namespace
}  // namespace tyxlab
