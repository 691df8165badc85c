// What the program was started with, and the modes it offers. Filled on the main thread before any
// mode runs, and only read afterwards.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tyxlab {

class CommandLine {
 public:
  struct Mode {
    std::string name;
    std::string description;
  };

  CommandLine() = delete;

  static void Init(int argc, const char* const* argv);

  // Lists a mode on the help screen.
  static void RegisterMode(std::string name, std::string description);

  // Removes the first argument if it is this word, and says whether it was.
  static bool ConsumeCommand(std::string_view word);

  // The program's path exactly as it was invoked, and that path's directory.
  static const std::string& BinaryName() { return binary_; }
  static std::string BinaryDirectory();

  static const std::vector<std::string>& Arguments() { return arguments_; }
  static const std::vector<Mode>& Modes() { return modes_; }

 private:
  static inline std::string binary_;
  static inline std::vector<std::string> arguments_;
  static inline std::vector<Mode> modes_;
};

}  // namespace tyxlab
