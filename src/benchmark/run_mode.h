// The frame that the two benchmark modes share.

#pragma once

#include "utils/optionsparser.h"

namespace tyxlab {

// Applies the flags, and unless they end the mode, calls `measure` with their values. Returns the
// exit status, which is a failure after an Exception, whose message goes to standard error.
int RunBenchmarkMode(OptionsParser* parser, void (*measure)(const OptionsDict& options));

}  // namespace tyxlab
