#include "support/tyx_process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>
#include <utility>

#include "utils/strings.h"

namespace tyxlab {
namespace {

// Only a child that hangs is silent for this long, even under a sanitizer on a busy machine.
constexpr int kPatienceMs = 120'000;
constexpr char kErrorFile[] = "stderr.txt";

// No other child may inherit either end, or the reader would never see the end of the input.
std::array<int, 2> MakePipe() {
  std::array<int, 2> ends;
  if (pipe(ends.data()) != 0) throw std::runtime_error("Cannot create a pipe.");
  for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
  return ends;
}

// Runs between fork and exec, where nothing may be allocated.
[[noreturn]] void BecomeChild(const char* directory, int input, int output, char* const* argv) {
  std::signal(SIGPIPE, SIG_DFL);
  if (chdir(directory) == 0) {
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(open(kErrorFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0600), STDERR_FILENO);
    execv(TYX_EXECUTABLE, argv);
  }
  _exit(127);
}

}  // namespace

TyxProcess::TyxProcess(const Lines& arguments) {
  // A write to a child that has died must fail one test, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);

  // Under this name, nothing that the child does depends on the folder that it was built in.
  Lines words = {"./tyx"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const auto [child_input, input] = MakePipe();
  const auto [output, child_output] = MakePipe();
  pid_ = fork();
  if (pid_ == 0) BecomeChild(directory_.path().c_str(), child_input, child_output, argv.data());
  if (pid_ < 0) throw std::runtime_error("Cannot start a process.");
  close(child_input);
  close(child_output);
  input_ = input;
  output_ = output;
}

TyxProcess::~TyxProcess() {
  if (pid_ != 0 && std::uncaught_exceptions() == 0 && !testing::Test::HasFailure()) {
    EXPECT_NO_THROW({
      const Outcome outcome = Finish();
      EXPECT_EQ(outcome.status, 0) << outcome.err;
    });
  }
  if (pid_ != 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  close(output_);
}

void TyxProcess::Send(const Lines& commands) {
  for (const std::string& command : commands) {
    const std::string line = command + '\n';
    if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("The child has stopped reading: " + ErrorOutput());
    }
  }
}

Lines TyxProcess::ReadUntil(std::string_view prefix) {
  Lines lines;
  while (std::optional<std::string> line = ReadLine()) {
    if (lines.emplace_back(std::move(*line)).starts_with(prefix)) return lines;
  }
  throw std::runtime_error(StrCat("The child ended before '", prefix, "':\n", StrJoin(lines, "\n"),
                                  '\n', ErrorOutput()));
}

Lines TyxProcess::Ask(const Lines& commands, std::string_view until) {
  Send(commands);
  return ReadUntil(until);
}

Outcome TyxProcess::Finish() {
  close(std::exchange(input_, -1));
  Outcome outcome;
  while (std::optional<std::string> line = ReadLine()) outcome.out.push_back(std::move(*line));

  int status = 0;
  waitpid(std::exchange(pid_, 0), &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  outcome.err = ErrorOutput();
  // A sanitizer ends with the same status as a clean refusal.
  EXPECT_THAT(outcome.err, testing::Not(testing::ContainsRegex("Sanitizer|runtime error:")));
  return outcome;
}

std::optional<std::string> TyxProcess::ReadLine() {
  while (unread_.find('\n') == std::string::npos) {
    pollfd request{.fd = output_, .events = POLLIN, .revents = 0};
    if (poll(&request, 1, kPatienceMs) != 1) throw std::runtime_error("The child hangs.");
    char buffer[4096];
    const ssize_t count = read(output_, buffer, sizeof(buffer));
    if (count <= 0 && unread_.empty()) return std::nullopt;
    if (count <= 0) return std::exchange(unread_, "");
    unread_.append(buffer, count);
  }
  std::string line = unread_.substr(0, unread_.find('\n'));
  unread_.erase(0, line.size() + 1);
  return line;
}

std::string TyxProcess::ErrorOutput() const { return ReadRawFile(directory_.Path(kErrorFile)); }

}  // namespace tyxlab
