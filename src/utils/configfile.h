// The UCI engine's configuration file: one long flag a line, applied before the command line. It is
// read once, on the main thread, at start-up.

#pragma once

#include <istream>
#include <string>
#include <vector>

#include "utils/optionsparser.h"

namespace tyxlab {

class ConfigFile {
 public:
  ConfigFile() = delete;

  // Declares the option that names the file. Its stored value is never read: the file has to be
  // found before any flag is applied, so Init scans the command line for it.
  static void PopulateOptions(OptionsParser* options);

  // Finds and reads the file, if there is one. False after an error, which it has reported.
  [[nodiscard]] static bool Init();

  static const std::vector<std::string>& Arguments() { return arguments_; }

 private:
  static bool Read(std::istream& file);

  static inline std::vector<std::string> arguments_;
};

}  // namespace tyxlab
