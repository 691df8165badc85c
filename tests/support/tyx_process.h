// The built executable as a child process, driven over pipes as a chess interface would. Nothing
// here sleeps: each read waits for output, and throws if the child has hung or died instead.

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tyxlab {

using Lines = std::vector<std::string>;

// How a child ended.
struct Outcome {
  // The exit status, or the negated number of the signal that killed it.
  int status = 0;
  // The standard output that had not been read yet.
  Lines out;
  std::string err;
};

class TyxProcess {
 public:
  // The child inherits the environment, with the tests' empty home, and works in directory().
  explicit TyxProcess(const Lines& arguments);
  TyxProcess(const TyxProcess&) = delete;
  TyxProcess& operator=(const TyxProcess&) = delete;
  // Unless Finish() was called, this calls it and expects status 0; a failed test kills the child.
  ~TyxProcess();

  const TempDir& directory() const { return directory_; }

  void Send(const Lines& commands);
  // The output up to and including the first line that starts with `prefix`.
  Lines ReadUntil(std::string_view prefix);
  Lines Ask(const Lines& commands, std::string_view until);

  // Ends the child's input and waits for its exit. A sanitizer's report fails the test.
  Outcome Finish();

 private:
  // Nothing at the end of the output.
  std::optional<std::string> ReadLine();
  std::string ErrorOutput() const;

  const TempDir directory_;
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
  std::string unread_;
};

// Runs a mode that needs no input to its end.
inline Outcome RunTyx(const Lines& arguments) { return TyxProcess(arguments).Finish(); }

}  // namespace tyxlab
