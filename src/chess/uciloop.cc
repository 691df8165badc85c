// The input side of UciLoop: from a line to the call of a handler. The output side is in
// uciloop_output.cc.

#include "chess/uciloop.h"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "utils/exception.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Each command with the keywords that may follow it.
const std::unordered_map<std::string, std::unordered_set<std::string>> kKnownCommands = {
    {"uci", {}},
    {"isready", {}},
    {"setoption", {"context", "name", "value"}},
    {"ucinewgame", {}},
    {"position", {"fen", "startpos", "moves"}},
    {"go",
     {"infinite", "wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes", "movetime",
      "searchmoves", "ponder"}},
    {"start", {}},
    {"stop", {}},
    {"ponderhit", {}},
    {"quit", {}},
    {"xyzzy", {}},
    {"fen", {}},
};

// Each keyword of a line with the words after it, joined by single blanks.
using KeywordValues = std::unordered_map<std::string, std::string>;

struct Command {
  // Empty for a blank line.
  std::string word;
  KeywordValues values;
};

Command ParseCommand(const std::string& line) {
  const std::vector<std::string> words = StrSplitAtWhitespace(line);
  if (words.empty()) return {};
  const auto known = kKnownCommands.find(words.front());
  if (known == kKnownCommands.end()) throw Exception("Unknown command: " + line);

  Command command{.word = words.front(), .values = {}};
  std::string* value = nullptr;
  const char* separator = "";
  for (auto word = words.begin() + 1; word != words.end(); ++word) {
    if (known->second.contains(*word)) {
      // A repeated keyword continues its value without a blank, which interfaces may rely on.
      value = &command.values[*word];
      separator = "";
    } else if (value) {
      value->append(separator).append(*word);
      separator = " ";
    } else {
      throw Exception("Unexpected token: " + *word);
    }
  }
  return command;
}

std::string GetText(const KeywordValues& values, const std::string& keyword) {
  const auto found = values.find(keyword);
  return found == values.end() ? "" : found->second;
}

// Whether a keyword that takes no value is present.
bool GetFlag(const KeywordValues& values, const std::string& keyword) {
  const std::string value = GetText(values, keyword);
  if (!value.empty()) throw Exception("Unexpected token " + value);
  return values.contains(keyword);
}

// The number that the value starts with, or nothing when the keyword is absent.
std::optional<int> GetNumeric(const KeywordValues& values, const std::string& keyword) {
  if (!values.contains(keyword)) return std::nullopt;
  const std::string& value = values.at(keyword);
  if (value.empty()) throw Exception("expected value after " + keyword);

  char* end = nullptr;
  const int64_t number = std::strtoll(value.c_str(), &end, 10);
  if (end == value.c_str()) throw Exception("invalid value " + value);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    throw Exception("out of range value " + value);
  }
  return static_cast<int>(number);
}

// Of several faulty keywords, the one that comes first here is reported.
GoParams ParseGoParams(const KeywordValues& values) {
  GoParams params;
  params.infinite = GetFlag(values, "infinite");
  params.searchmoves = StrSplitAtWhitespace(GetText(values, "searchmoves"));
  params.ponder = GetFlag(values, "ponder");
  params.wtime = GetNumeric(values, "wtime");
  params.btime = GetNumeric(values, "btime");
  params.winc = GetNumeric(values, "winc");
  params.binc = GetNumeric(values, "binc");
  params.movestogo = GetNumeric(values, "movestogo");
  params.depth = GetNumeric(values, "depth");
  params.nodes = GetNumeric(values, "nodes");
  params.movetime = GetNumeric(values, "movetime");
  return params;
}

[[noreturn]] void ThrowNotSupported() { throw Exception("Not supported"); }

}  // namespace

int UciLoop::RunLoop() {
  std::cout.setf(std::ios::unitbuf);
  // Reading would otherwise flush standard output outside the lock that guards it.
  std::cin.tie(nullptr);
  for (std::string line; std::getline(std::cin, line);) {
    if (!HandleLine(line)) break;
  }
  return EXIT_SUCCESS;
}

bool UciLoop::HandleLine(const std::string& line) {
  LOG_FILE << ">> " << line;
  try {
    return RunCommand(line);
  } catch (const std::exception& error) {
    SendError(error);
    return true;
  }
}

bool UciLoop::RunCommand(const std::string& line) {
  const auto [word, values] = ParseCommand(line);
  if (word == "uci") {
    CmdUci();
  } else if (word == "isready") {
    CmdIsReady();
  } else if (word == "setoption") {
    CmdSetOption(GetText(values, "name"), GetText(values, "value"), GetText(values, "context"));
  } else if (word == "ucinewgame") {
    CmdUciNewGame();
  } else if (word == "position") {
    if (values.contains("fen") == values.contains("startpos")) {
      throw Exception("Position requires either fen or startpos");
    }
    CmdPosition(GetText(values, "fen"), StrSplitAtWhitespace(GetText(values, "moves")));
  } else if (word == "go") {
    CmdGo(ParseGoParams(values));
  } else if (word == "stop") {
    CmdStop();
  } else if (word == "ponderhit") {
    CmdPonderHit();
  } else if (word == "start") {
    CmdStart();
  } else if (word == "fen") {
    CmdFen();
  } else if (word == "xyzzy") {
    SendResponse("Nothing happens.");
  }
  return word != "quit";
}

void UciLoop::CmdIsReady() { ThrowNotSupported(); }
void UciLoop::CmdUciNewGame() { ThrowNotSupported(); }
void UciLoop::CmdPosition(const std::string&, const std::vector<std::string>&) {
  ThrowNotSupported();
}
void UciLoop::CmdFen() { ThrowNotSupported(); }
void UciLoop::CmdGo(const GoParams&) { ThrowNotSupported(); }
void UciLoop::CmdPonderHit() { ThrowNotSupported(); }
void UciLoop::CmdStart() { ThrowNotSupported(); }

}  // namespace tyxlab
