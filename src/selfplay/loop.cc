#include "selfplay/loop.h"

#include <cstdlib>
#include <exception>
#include <optional>

#include "selfplay/options.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

constexpr BoolOptionId kInteractiveId{
    {"interactive", "", "Run in interactive mode with UCI-like interface."}, false};

constexpr StringOptionId kLogFileId{
    {"logfile", "LogFile",
     "Write log to that file. Special value <stderr> to output the log to the console."},
    ""};

}  // namespace

SelfPlayLoop::SelfPlayLoop() {
  PopulateSelfPlayOptions(&options_);
  options_.Add(kInteractiveId);
  options_.Add(kLogFileId);
}

SelfPlayLoop::~SelfPlayLoop() {
  if (tournament_) tournament_->AbortGames();
  if (thread_.joinable()) thread_.join();
}

int SelfPlayLoop::RunLoop() {
  if (const std::optional<int> status = options_.ProcessAllFlags()) return *status;
  Logging::Get().SetFilename(options_.GetOptionsDict().Get(kLogFileId));
  if (options_.GetOptionsDict().Get(kInteractiveId)) return UciLoop::RunLoop();

  SendId();
  MakeTournament()->RunBlocking();
  return EXIT_SUCCESS;
}

void SelfPlayLoop::CmdUci() {
  SendId();
  for (const std::string& line : options_.ListOptionsUci()) SendResponse(line);
  SendResponse("uciok");
}

void SelfPlayLoop::CmdSetOption(const std::string& name, const std::string& value,
                                const std::string& context) {
  options_.SetUciOption(name, value, context);
}

void SelfPlayLoop::CmdStart() {
  if (tournament_) return;
  tournament_ = MakeTournament();
  thread_ = std::jthread([this] {
    try {
      tournament_->RunBlocking();
    } catch (const std::exception& error) {
      SendResponse(std::string("error ") + error.what());
    }
  });
}

void SelfPlayLoop::CmdStop() {
  if (!tournament_) return;
  tournament_->RequestStop();
  tournament_->Wait();
}

std::unique_ptr<SelfPlayTournament> SelfPlayLoop::MakeTournament() {
  return std::make_unique<SelfPlayTournament>(
      options_.GetOptionsDict(), [this](const BestMoveInfo& info) { SendBestMove(info); },
      [this](const std::vector<ThinkingInfo>& infos) { SendInfo(infos); },
      [this](const GameInfo& info) { SendGameInfo(info); },
      [this](const TournamentInfo& info) { SendTournament(info); });
}

int RunSelfPlay() { return SelfPlayLoop().RunLoop(); }

}  // namespace tyxlab
