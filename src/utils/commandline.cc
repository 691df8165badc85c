/*
 * Keeps the program's arguments and its list of modes in static members. Init must come first,
 * because it splits off the program's path and leaves the words that ConsumeCommand then takes
 * from the front.
 */
#include "utils/commandline.h"

#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {

void CommandLine::Init(int argc, const char* const* argv) {
  arguments_.assign(argv, argv + argc);
  LOG_FILE << "Command line: " << StrJoin(arguments_, " ");
  if (arguments_.empty()) return;
  binary_ = arguments_.front();
  arguments_.erase(arguments_.begin());
}

void CommandLine::RegisterMode(std::string name, std::string description) {
  modes_.push_back({std::move(name), std::move(description)});
}

bool CommandLine::ConsumeCommand(std::string_view word) {
  if (arguments_.empty() || arguments_.front() != word) return false;
  arguments_.erase(arguments_.begin());
  return true;
}

// Either kind of slash ends the directory: "/opt/tyx/tyxctl" gives "/opt/tyx", and a bare "tyxctl"
// gives ".".
std::string CommandLine::BinaryDirectory() {
  const size_t separator = binary_.find_last_of("/\\");
  return separator == binary_.npos ? "." : binary_.substr(0, separator);
}

}  // namespace tyxlab
