// The program's one error type. Its message is complete, fit to be shown to the user as it is.

#pragma once

#include <stdexcept>
#include <string>

#include "utils/logging.h"

namespace tyxlab {

class Exception : public std::runtime_error {
 public:
  // Logs the message, so that every failure reaches the log whether it is caught or not.
  explicit Exception(const std::string& message) : std::runtime_error(message) {
    LOG_FILE << "Exception: " << message;
  }
};

}  // namespace tyxlab
