// The real 3- and 4-piece tablebases, which are too large to be part of the project. What needs
// them is skipped unless the environment says where they are.

#pragma once

#include <cstdlib>

namespace tyxlab {

inline constexpr char kNoRealTables[] = "Set TYX_SYZYGY_DIR to the 3- and 4-piece tables.";

// Null when there is none.
inline const char* RealTablesDirectory() { return std::getenv("TYX_SYZYGY_DIR"); }

}  // namespace tyxlab
