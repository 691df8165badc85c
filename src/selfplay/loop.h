// The "selfplay" mode. It plays one tournament and prints its reports: either at once, or, when it
// is interactive, on a thread of its own that the commands "start" and "stop" control.

#pragma once

#include <memory>
#include <string>
#include <thread>

#include "chess/uciloop.h"
#include "selfplay/tournament.h"
#include "utils/optionsparser.h"

namespace tyxlab {

class SelfPlayLoop final : public UciLoop {
 public:
  SelfPlayLoop();
  // Cancels the games that still run.
  ~SelfPlayLoop() override;

  // Applies the command line first. Unless it is interactive, it lets the tournament's errors out.
  int RunLoop() override;

 private:
  void CmdUci() override;
  void CmdSetOption(const std::string& name, const std::string& value,
                    const std::string& context) override;
  void CmdStart() override;
  void CmdStop() override;

  std::unique_ptr<SelfPlayTournament> MakeTournament();
  void SendGameInfo(const GameInfo& info) { SendResponses(FormatGameInfo(info)); }
  void SendTournament(const TournamentInfo& info) { SendResponse(FormatTournament(info)); }

  OptionsParser options_;
  // It stays when it has ended, so only the first "start" counts.
  std::unique_ptr<SelfPlayTournament> tournament_;
  std::jthread thread_;
};

// Runs the mode and returns the exit status.
int RunSelfPlay();

}  // namespace tyxlab
