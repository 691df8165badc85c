// The diagnostic log. A log statement is a temporary stream that emits one whole line when the
// statement ends:
//
//   LOG_FILE << "Only in the log: " << nodes;
//   LOG_STDERR << "In the log and on standard error.";
//   LOG_STDOUT << "In the log and on standard output.";
//
// Any thread may log, whatever locks it holds: the log's lock is the innermost of the program.

#pragma once

#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/mutex.h"

namespace tyxlab {

// For each mode's option that chooses the destination.
inline constexpr char kLogFileHelp[] =
    "Write log to that file. Special value <stderr> to output the log to the console.";

class Logging {
 public:
  static Logging& Get();

  // Chooses a file to append to, "<stderr>", or with the empty name no destination. While there is
  // none, the latest lines are held in memory for the next destination.
  void SetFilename(const std::string& filename);

 private:
  friend class LogMessage;

  Logging() = default;
  void WriteLine(std::string line);
  std::ostream& Destination();

  Mutex mutex_;  // Guards every other member.
  std::string filename_;
  std::ofstream file_;
  std::deque<std::string> pending_lines_;
};

class LogMessage : public std::ostringstream {
 public:
  LogMessage(const char* file, int line);
  ~LogMessage() override;
};

// A log line whose text, without the prefix, is also shown to the user.
class EchoedLogMessage : public std::ostringstream {
 public:
  ~EchoedLogMessage() override;

 protected:
  EchoedLogMessage(std::ostream& screen, const char* file, int line);

 private:
  std::ostream& screen_;
  LogMessage log_;
};

class StderrLogMessage : public EchoedLogMessage {
 public:
  StderrLogMessage(const char* file, int line);
};

class StdoutLogMessage : public EchoedLogMessage {
 public:
  StdoutLogMessage(const char* file, int line);
};

// Local time as "MMDD HH:MM:SS.uuuuuu".
std::string FormatTime(std::chrono::system_clock::time_point time);

}  // namespace tyxlab

#define LOG_FILE ::tyxlab::LogMessage(__FILE__, __LINE__)
#define LOG_STDERR ::tyxlab::StderrLogMessage(__FILE__, __LINE__)
#define LOG_STDOUT ::tyxlab::StdoutLogMessage(__FILE__, __LINE__)
