/*
 * Formats versions, leaving out the sign of an empty part: 0, 30, 0 with "dev" and "abc" gives
 * "0.30.0-dev+abc", and without both "0.30.0".
 */
#include "utils/version.h"

#include "utils/build_id.h"
#include "utils/strings.h"

namespace tyxlab {

std::string GetVersionStr(int major, int minor, int patch, std::string_view postfix,
                          std::string_view build_id) {
  return StrCat(major, '.', minor, '.', patch, postfix.empty() ? "" : "-", postfix,
                build_id.empty() ? "" : "+", build_id);
}

std::string GetVersionStr() {
  return GetVersionStr(kVersionMajor, kVersionMinor, kVersionPatch, "dev", TYX_BUILD_ID);
}

}  // namespace tyxlab
