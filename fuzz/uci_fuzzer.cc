// UCI input, run by the real engine with searches on the random backend. A byte above 127 stands
// for a whole phrase of the protocol, so that short inputs reach deep.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// A phrase that starts with a newline begins a command, and one that starts with a space extends
// the current line. The place in the list decides the byte: 128 is "uci" and 129 is "isready".
// Inserting a phrase therefore changes what the later bytes mean in inputs already saved.
constexpr std::string_view kPhrases =
    "\nuci|\nisready|\nucinewgame|\nfen|\nstop|\nponderhit|\ngo|\ngo nodes 40|\ngo ponder|"
    "\nposition startpos moves|\nposition fen r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1 moves|"
    "\nposition fen 7k/8/6K1/8/8/8/8/5Q2 w - - 98 1 moves|\nposition fen|"
    " infinite| wtime| btime| winc| movestogo| depth| movetime| searchmoves|"
    " e2e4| e7e5| g1f3 g8f6 f3g1 f6g8| e1g1| e8a8| b7a8n| e5d6| f1f7|"
    " 0| 1| -1| 200| 2147483647| 1e-30| true| false|"
    "\nsetoption name TimeManager value smooth(|\nsetoption name TimeManager value simple|"
    "steepness=|init-timeuse=|0.0)";

// These name files, or ask for more memory and threads than a fuzzer has.
constexpr std::string_view kLockedOptions[] = {"LogFile",    "WeightsFile",    "Backend",
                                               "SyzygyPath", "BackendOptions", "NNCacheSize",
                                               "TaskWorkers"};

// Keeps count of the bestmove lines that the engine may still send, and aborts on one too many. A
// bestmove that never comes goes unnoticed.
class FuzzedEngine : public EngineLoop {
 public:
  // The calls name EngineLoop because the override below would ignore the locked options.
  // MinibatchSize is not locked, so the input can still change it.
  FuzzedEngine() {
    EngineLoop::CmdSetOption("WeightsFile", "", "");
    EngineLoop::CmdSetOption("Backend", "random", "");
    EngineLoop::CmdSetOption("NNCacheSize", "64", "");
    EngineLoop::CmdSetOption("TaskWorkers", "1", "");
    EngineLoop::CmdSetOption("MinibatchSize", "8", "");
  }

  // The search must end while it can still call this class.
  ~FuzzedEngine() override { CmdPosition("", {}); }

  void SendResponses(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) {
      // The decrement and the test are one atomic step, and only bestmove lines reach it.
      if (line.starts_with("bestmove") && --best_moves_due_ < 0) std::abort();
    }
  }

 private:
  void CmdGo(const GoParams& params) override {
    // Counted before the search starts, since its answer may arrive before CmdGo returns.
    ++best_moves_due_;
    EngineLoop::CmdGo(params);
  }

  void CmdPonderHit() override {
    // A ponder hit raises the allowance as a go does, and again before the call.
    ++best_moves_due_;
    EngineLoop::CmdPonderHit();
  }

  void CmdSetOption(const std::string& name, const std::string& value,
                    const std::string& context) override {
    for (const std::string_view locked : kLockedOptions) {
      // Names are compared without regard to case, so no other spelling gets past the lock. The
      // command is dropped without an error.
      if (EqualsIgnoringCase(name, locked)) return;
    }
    EngineLoop::CmdSetOption(name, value, context);
  }

  std::atomic<int> best_moves_due_ = 0;
};

std::vector<std::string> MakePhrases() {
  std::vector<std::string> phrases = StrSplit(kPhrases, "|");
  OptionsParser options;
  EngineController::PopulateOptions(&options);
  for (const std::string& line : options.ListOptionsUci()) {
    // Turns a line such as "option name Ponder type check" into "setoption name Ponder value", to
    // which the input adds the value.
    phrases.push_back("\nset" + line.substr(0, line.find(" type ")) + " value");
  }
  return phrases;
}

void RunInput(std::span<const uint8_t> input) {
  static const std::vector<std::string> phrases = MakePhrases();
  std::string text;
  for (const uint8_t byte : input) {
    // The modulo wraps the bytes around when there are fewer than 128 phrases.
    text += byte < 128 ? std::string(1, byte) : phrases[(byte - 128) % phrases.size()];
  }
  // Each input gets its own engine, so options and positions do not carry over. The whole text is
  // expanded before it is split, which lets a newline inside a phrase end the line before it.
  FuzzedEngine engine;
  for (const std::string& line : StrSplit(text, "\n")) engine.HandleLine(line);
}

}  // namespace
}  // namespace tyxlab

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tyxlab::RunInput({data, size});
  return 0;
}
