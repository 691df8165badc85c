// The "backendbench" mode: the speed of the backend alone, over a range of batch sizes. The times
// include encoding the inputs, which a search has to do as well.

#pragma once

namespace tyxlab {

// Runs the mode and returns the exit status.
int RunBackendBenchmark();

}  // namespace tyxlab
