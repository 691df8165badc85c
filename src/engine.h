// The UCI engine, the program's default mode. It owns the options, and hands every command that
// concerns the game to its controller.

#pragma once

#include <string>
#include <vector>

#include "chess/uciloop.h"
#include "engine_controller.h"
#include "utils/optionsparser.h"

namespace tyxlab {

class EngineLoop : public UciLoop {
 public:
  EngineLoop();

  // Applies the configuration file and the command line before it serves standard input.
  int RunLoop() override;

 protected:
  void CmdUci() override;
  void CmdIsReady() override;
  void CmdSetOption(const std::string& name, const std::string& value,
                    const std::string& context) override;
  void CmdUciNewGame() override { engine_.NewGame(); }
  void CmdPosition(const std::string& fen, const std::vector<std::string>& moves) override;
  void CmdFen() override { SendResponse(GetFen(engine_.GetStoredPosition())); }
  void CmdGo(const GoParams& params) override { engine_.Go(params); }
  void CmdStop() override { engine_.StopSearch(); }
  void CmdPonderHit() override { engine_.AcceptPonderHit(); }

 private:
  void ApplyLogFile();

  OptionsParser options_;
  EngineController engine_;
};

// Runs the mode and returns the exit status.
int RunUciEngine();

}  // namespace tyxlab
