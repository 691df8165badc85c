#include "selfplay/options.h"

#include "mcts/params.h"
#include "mcts/search_options.h"
#include "mcts/stoppers/intrinsic.h"
#include "neural/factory.h"

namespace tyxlab {
namespace {

// The tablebase path is listed once for the tournament and once for the game. A value goes to the
// first of the two, and the games use the tournament's tables.
constexpr StringOptionId kGameSyzygyTablebaseId{
    {kSyzygyTablebaseId.long_flag, kSyzygyTablebaseId.uci_option, kSyzygyTablebaseId.help_text,
     kSyzygyTablebaseId.short_flag},
    ""};

void AddContexts(OptionsParser* parser) {
  for (const char* player : kPlayerNames) parser->AddContext(player);
  for (const char* colour : kColourNames) {
    const OptionsDict* const either_player = parser->AddContext(colour);
    for (const char* player : kPlayerNames) {
      parser->GetMutableOptions(player)->AddSubdict(colour)->AddAliasDict(either_player);
    }
  }
}

void AddTournamentOptions(OptionsParser* parser) {
  parser->Add(kShareTreesId);
  parser->Add(kTotalGamesId);
  parser->Add(kParallelGamesId);
  parser->Add(kPlayoutsId);
  parser->Add(kVisitsId);
  parser->Add(kTimeMsId);
  parser->Add(kTrainingId);
  parser->Add(kVerboseThinkingId);
  parser->Add(kMoveThinkingId);
  parser->Add(kResignPlaythroughId);
  parser->Add(kDiscardedStartChanceId);
  parser->Add(kOpeningsFileId);
  parser->Add(kOpeningsMirroredId);
  parser->Add(kOpeningsModeId);
  parser->Add(kSyzygyTablebaseId);
}

void AddGameOptions(OptionsParser* parser) {
  parser->Add(kReuseTreeId);
  parser->Add(kResignWDLStyleId);
  parser->Add(kResignPercentageId);
  parser->Add(kResignEarliestMoveId);
  parser->Add(kMinimumAllowedVistsId);
  parser->Add(kUciChess960);
  PopulateStopperOptions(parser);
  parser->Add(kGameSyzygyTablebaseId);
  parser->Add(kOpeningStopProbId);
}

// Training wants varied games, and visit counts that no shortcut of the search has bent. The speed
// comes from batching the positions of parallel games.
void SetTrainingDefaults(OptionsDict* defaults) {
  defaults->Set(kMinibatchSizeId, 32);
  defaults->Set(kCpuctId, 1.2f);
  defaults->Set(kCpuctFactorId, 0.0f);
  defaults->Set(kPolicyTemperatureId, 1.0f);
  defaults->Set(kMaxCollisionVisitsId, 1);
  defaults->Set(kMaxCollisionEventsId, 1);
  defaults->Set(kCacheHistoryLengthId, 7);
  defaults->Set(kOutOfOrderEvalId, false);
  defaults->Set(kTemperatureId, 1.0f);
  defaults->Set(kDirichletNoiseEpsilonId, 0.25f);
  defaults->Set(kFpuValueId, 0.0f);
  defaults->Set(kHistoryFillId, "no");
  defaults->Set<std::string>(NetworkFactory::kBackendId, "multiplexing");
  defaults->Set(kStickyEndgamesId, false);
  defaults->Set(kTwoFoldDrawsId, false);
  defaults->Set(kTaskWorkersId, 0);
  defaults->Set(kSmartPruningFactorId, 0.0f);
}

}  // namespace

void PopulateSelfPlayOptions(OptionsParser* parser) {
  AddContexts(parser);
  NetworkFactory::PopulateOptions(parser);
  parser->Add(kThreadsId);
  parser->Add(kNNCacheSizeId);
  SearchParams::Populate(parser);
  AddTournamentOptions(parser);
  AddGameOptions(parser);
  SetTrainingDefaults(parser->GetMutableDefaults());
}

}  // namespace tyxlab
