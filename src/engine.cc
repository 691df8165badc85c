/*
 * Connects the UCI commands to the options and the game controller. RunLoop settles the
 * configuration file, the flags and the log file first, then enters the base class's loop. Search
 * output comes back through two callbacks, which send it as replies from the search's threads.
 */
#include "engine.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "utils/configfile.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

constexpr BoolOptionId kPreloadId{
    {"preload", "", "Initialize backend and load net on engine startup."}, false};

constexpr StringOptionId kLogFileId{{"logfile", "LogFile", kLogFileHelp, 'l'}, ""};

}  // namespace

// The controller gets the dictionary before any option is added here. This works because it keeps
// a reference and reads the values only in later calls.
EngineLoop::EngineLoop()
    : engine_(options_.GetOptionsDict(),
              std::make_unique<CallbackUciResponder>(
                  [this](const BestMoveInfo& info) { SendBestMove(info); },
                  [this](const std::vector<ThinkingInfo>& infos) { SendInfo(infos); })) {
  EngineController::PopulateOptions(&options_);
  options_.Add(kPreloadId);
  options_.Add(kLogFileId);
}

int EngineLoop::RunLoop() {
  if (!ConfigFile::Init()) return EXIT_FAILURE;
  if (const std::optional<int> status = options_.ProcessAllFlags()) return *status;
  ApplyLogFile();
  // The flags must be processed by now, since NewGame loads the network that the options select.
  if (options_.GetOptionsDict().Get(kPreloadId)) engine_.NewGame();
  return UciLoop::RunLoop();
}

void EngineLoop::CmdUci() { SendIdAndOptions(options_.ListOptionsUci()); }

void EngineLoop::CmdIsReady() {
  engine_.AwaitIdle();
  SendResponse("readyok");
}

void EngineLoop::CmdSetOption(const std::string& name, const std::string& value,
                              const std::string& context) {
  options_.SetUciOption(name, value, context);
  ApplyLogFile();
}

void EngineLoop::CmdPosition(const std::string& fen, const std::vector<std::string>& moves) {
  engine_.StorePosition(fen.empty() ? ChessBoard::kStartposFen : fen, moves);
}

// Runs after every "setoption", whichever option it changed, as well as once at startup.
void EngineLoop::ApplyLogFile() {
  Logging::Get().SetFilename(options_.GetOptionsDict().Get(kLogFileId));
}

int RunUciEngine() { return EngineLoop().RunLoop(); }

}  // namespace tyxlab
