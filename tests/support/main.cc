// The entry of every test program. It gives the process, and so its children, an empty home.

#include <gmock/gmock.h>

#include <cstdlib>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
  const tyxlab::TempDir home;
  setenv("HOME", home.path().c_str(), /*overwrite=*/1);
  for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(name);

  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
