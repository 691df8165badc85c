// What tests say most often about errors and screen output.

#pragma once

#include <gmock/gmock.h>

#include <string>

#include "utils/exception.h"

namespace tyxlab {

// Matches a function that raises an Exception with this message, or one that this matcher accepts.
inline auto Raises(const testing::Matcher<std::string>& message) {
  return testing::ThrowsMessage<Exception>(message);
}

template <typename Function>
std::string StdoutOf(Function function) {
  testing::internal::CaptureStdout();
  function();
  return testing::internal::GetCapturedStdout();
}

template <typename Function>
std::string StderrOf(Function function) {
  testing::internal::CaptureStderr();
  function();
  return testing::internal::GetCapturedStderr();
}

}  // namespace tyxlab
