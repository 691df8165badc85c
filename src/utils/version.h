// The program's version, and the text form of versions.

#pragma once

#include <string>
#include <string_view>

namespace tyxlab {

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 30;
inline constexpr int kVersionPatch = 0;

// "major.minor.patch-postfix+build_id"; an empty postfix or identifier takes its sign with it.
std::string GetVersionStr(int major, int minor, int patch, std::string_view postfix = "",
                          std::string_view build_id = "");

// The version of this program.
std::string GetVersionStr();

}  // namespace tyxlab
