// The line protocol that the UCI engine and self-play share. The loop parses each line of standard
// input and calls one handler, on its own thread; a front end overrides the handlers it supports.
// The Send functions may be called from any thread.

#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "chess/callbacks.h"

namespace tyxlab {

// The parameters of "go". Times are in milliseconds.
struct GoParams {
  std::optional<int64_t> wtime{};
  std::optional<int64_t> btime{};
  std::optional<int64_t> winc{};
  std::optional<int64_t> binc{};
  std::optional<int> movestogo{};
  std::optional<int> depth{};
  std::optional<int> nodes{};
  std::optional<int64_t> movetime{};
  bool infinite = false;
  // As received: not parsed and not checked.
  std::vector<std::string> searchmoves{};
  bool ponder = false;

  // Whether the best move is held back until "stop", so that no clock applies.
  bool IsInfinite() const { return infinite || ponder; }
};

class UciLoop {
 public:
  virtual ~UciLoop() = default;

  // Serves standard input until "quit" or its end. Returns the exit status of the process.
  virtual int RunLoop();

  // Runs one command, and answers any failure with an "error" line. Returns false for "quit".
  bool HandleLine(const std::string& line);

  // Writes and logs the lines, with no other thread's line between them.
  virtual void SendResponses(const std::vector<std::string>& lines);
  void SendResponse(const std::string& line);
  void SendError(const std::exception& error);
  void SendId();
  // The whole answer to "uci".
  void SendIdAndOptions(const std::vector<std::string>& option_lines);
  void SendBestMove(const BestMoveInfo& info);
  void SendInfo(const std::vector<ThinkingInfo>& infos);

 protected:
  // A handler reports failure by throwing. Those with a body here throw "Not supported".
  virtual void CmdUci() = 0;
  virtual void CmdIsReady();
  virtual void CmdSetOption(const std::string& name, const std::string& value,
                            const std::string& context) = 0;
  virtual void CmdUciNewGame();
  // `fen` is empty for "startpos".
  virtual void CmdPosition(const std::string& fen, const std::vector<std::string>& moves);
  virtual void CmdFen();
  virtual void CmdGo(const GoParams& params);
  virtual void CmdStop() = 0;
  virtual void CmdPonderHit();
  virtual void CmdStart();

 private:
  // As HandleLine, but lets failures out.
  bool RunCommand(const std::string& line);
};

}  // namespace tyxlab
