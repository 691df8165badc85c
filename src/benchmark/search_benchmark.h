// The "benchmark" mode: the speed of the whole engine over a fixed list of positions. Each position
// gets a tree and a cache of its own, so that none helps the next.

#pragma once

namespace tyxlab {

// Runs the mode and returns the exit status.
int RunBenchmark();

}  // namespace tyxlab
