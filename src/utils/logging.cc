#include "utils/logging.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <thread>

#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr size_t kMaxPendingLines = 200;
constexpr std::string_view kStderrName = "<stderr>";

// One insertion, so that lines from different threads do not interleave on a standard stream.
void WriteAndFlush(std::ostream& stream, const std::string& line) {
  stream << line + '\n' << std::flush;
}

}  // namespace

Logging& Logging::Get() {
  // Never destroyed: threads and static objects may log while the process exits.
  static Logging* const logging = new Logging;
  return *logging;
}

void Logging::SetFilename(const std::string& filename) {
  const std::lock_guard lock(mutex_);
  if (filename == filename_) return;
  filename_ = filename;
  file_.close();
  if (filename_.empty()) return;
  if (filename_ != kStderrName) file_.open(filename_, std::ios::app);

  WriteAndFlush(Destination(), "\n\n============= Log started. =============");
  for (const std::string& line : pending_lines_) WriteAndFlush(Destination(), line);
  pending_lines_.clear();
}

void Logging::WriteLine(std::string line) {
  const std::lock_guard lock(mutex_);
  if (!filename_.empty()) return WriteAndFlush(Destination(), line);
  pending_lines_.push_back(std::move(line));
  if (pending_lines_.size() > kMaxPendingLines) pending_lines_.pop_front();
}

std::ostream& Logging::Destination() { return filename_ == kStderrName ? std::cerr : file_; }

LogMessage::LogMessage(const char* file, int line) {
  *this << FormatTime(std::chrono::system_clock::now()) << ' ' << std::this_thread::get_id() << ' '
        << file << ':' << line << "] ";
}

LogMessage::~LogMessage() { Logging::Get().WriteLine(str()); }

EchoedLogMessage::EchoedLogMessage(std::ostream& screen, const char* file, int line)
    : screen_(screen), log_(file, line) {}

EchoedLogMessage::~EchoedLogMessage() {
  const std::string text = str();
  WriteAndFlush(screen_, text);
  log_ << text;
}

StderrLogMessage::StderrLogMessage(const char* file, int line)
    : EchoedLogMessage(std::cerr, file, line) {}

StdoutLogMessage::StdoutLogMessage(const char* file, int line)
    : EchoedLogMessage(std::cout, file, line) {}

std::string FormatTime(std::chrono::system_clock::time_point time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const auto microseconds = std::chrono::floor<std::chrono::microseconds>(time - seconds);
  const std::time_t since_epoch = std::chrono::system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&since_epoch, &local);
  return StrCat(std::put_time(&local, "%m%d %T"), '.', std::setfill('0'), std::setw(6),
                microseconds.count());
}

}  // namespace tyxlab
