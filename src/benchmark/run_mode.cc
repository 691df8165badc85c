/*
 * Runs one measurement once the flags are processed; an Exception becomes a message and a failing
 * status only if it is thrown after that processing.
 */
#include "benchmark/run_mode.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "utils/exception.h"

namespace tyxlab {

int RunBenchmarkMode(OptionsParser* parser, void (*measure)(const OptionsDict& options)) {
  if (const std::optional<int> status = parser->ProcessAllFlags()) return *status;
  try {
    measure(parser->GetOptionsDict());
    return EXIT_SUCCESS;
  } catch (const Exception& error) {
    std::cerr << error.what() << std::endl;
    return EXIT_FAILURE;
  }
}

}  // namespace tyxlab
