// What the backends without weights declare about themselves.

#pragma once

#include "neural/input_format.h"
#include "neural/network.h"
#include "utils/optionsdict.h"

namespace tyxlab {

// No network file names the input format, so an option does. Any number is taken.
inline NetworkCapabilities WeightlessCapabilities(const OptionsDict& options) {
  return {.input_format = static_cast<InputFormat>(
              options.GetOrDefault<int>("input_mode", InputFormat::INPUT_CLASSICAL_112_PLANE)),
          .moves_left = pbtyxlab::NetworkFormat::MOVES_LEFT_NONE};
}

}  // namespace tyxlab
