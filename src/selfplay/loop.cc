/*
 * Runs the tournament and turns its callbacks into printed responses. RunLoop() applies the
 * command line, then either plays the tournament on the calling thread or hands over to the
 * command loop, where CmdStart() runs it on `thread_`. Both paths go through MakeTournament(),
 * which binds the callbacks to this object, so the object must outlive the tournament.
 */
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

constexpr StringOptionId kLogFileId{{"logfile", "LogFile", kLogFileHelp}, ""};

}  // namespace

SelfPlayLoop::SelfPlayLoop() {
  PopulateSelfPlayOptions(&options_);
  options_.Add(kInteractiveId);
  options_.Add(kLogFileId);
}

SelfPlayLoop::~SelfPlayLoop() {
  // The abort must come before the join. By default the number of games is unlimited, and the join
  // would wait for all of them.
  if (tournament_) tournament_->AbortGames();
  if (thread_.joinable()) thread_.join();
}

int SelfPlayLoop::RunLoop() {
  if (const std::optional<int> status = options_.ProcessAllFlags()) return *status;
  Logging::Get().SetFilename(options_.GetOptionsDict().Get(kLogFileId));
  if (options_.GetOptionsDict().Get(kInteractiveId)) return UciLoop::RunLoop();

  SendId();
  // The temporary pointer lives until the end of this statement, and so does the tournament.
  MakeTournament()->RunBlocking();
  return EXIT_SUCCESS;
}

void SelfPlayLoop::CmdUci() { SendIdAndOptions(options_.ListOptionsUci()); }

void SelfPlayLoop::CmdSetOption(const std::string& name, const std::string& value,
                                const std::string& context) {
  options_.SetUciOption(name, value, context);
}

void SelfPlayLoop::CmdStart() {
  if (tournament_) return;
  tournament_ = MakeTournament();
  thread_ = std::jthread([this] {
    // An exception that left the thread's function would terminate the whole process, so it is
    // reported instead.
    try {
      tournament_->RunBlocking();
    } catch (const std::exception& error) {
      SendError(error);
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
