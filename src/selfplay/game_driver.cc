// One game of a tournament, from the choice of its opening to its report.

#include <utility>

#include "selfplay/tournament.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

// Stands between one side's searches and the tournament's callbacks: it says who is speaking, and
// passes on as much as the side's options ask for. Searches call it from one thread at a time.
class ThinkingRelay {
 public:
  // `player` counts from 1 here, while the indices that PlayOneGame() and MakeSide() work with
  // count from 0.
  struct Speaker {
    // Counted from 1.
    int player;
    int game_id;
    bool is_black;
  };

  ThinkingRelay(Speaker speaker, const OptionsDict& options, CallbackUciResponder receiver)
      : speaker_(speaker),
        verbose_(options.Get(kVerboseThinkingId)),
        move_thinking_(options.Get(kMoveThinkingId)),
        receiver_(std::move(receiver)) {}

  // Each batch replaces the one before it, so with move thinking alone just the last batch of a
  // search goes out, held back until OnBestMove(). With verbose thinking it goes out at once,
  // which leaves `latest_` empty and keeps OnBestMove() from sending it again.
  void OnInfo(const std::vector<ThinkingInfo>& infos) {
    if (!verbose_ && !move_thinking_) return;
    latest_ = infos;
    for (ThinkingInfo& info : latest_) Sign(info);
    if (verbose_) SendLatest();
  }

  void OnBestMove(BestMoveInfo info) {
    if (!move_thinking_) return;
    if (!latest_.empty()) SendLatest();
    Sign(info);
    receiver_.OutputBestMove(&info);
  }

 private:
  template <typename Info>
  void Sign(Info& info) const {
    info.player = speaker_.player;
    info.game_id = speaker_.game_id;
    info.is_black = speaker_.is_black;
  }

  void SendLatest() {
    receiver_.OutputThinkingInfo(&latest_);
    latest_.clear();
  }

  const Speaker speaker_;
  const bool verbose_;
  const bool move_thinking_;
  CallbackUciResponder receiver_;
  // The last batch of the running search, until it is sent.
  std::vector<ThinkingInfo> latest_;
};

std::string WriteTrainingFile(const SelfPlayGame& game, int game_number) {
  TrainingDataWriter writer(game_number);
  game.WriteRecords(writer);
  writer.Close();
  return writer.GetFileName();
}

// If player 1 has Black and Black wins, true equals true, a win; if White wins, false differs from
// true, a loss. An undecided result would pass for a win by White, so the caller must sort it out
// first, as PlayOneGame() does.
TournamentInfo::Outcome OutcomeForPlayer1(GameResult result, bool player1_black) {
  if (result == GameResult::DRAW) return TournamentInfo::kDraw;
  return (result == GameResult::BLACK_WON) == player1_black ? TournamentInfo::kWin
                                                            : TournamentInfo::kLoss;
}

}  // namespace

// Keeps a game within the reach of AbortGames() until the end of the scope.
class SelfPlayTournament::Registration {
 public:
  Registration(SelfPlayTournament* tournament, SelfPlayGame* game)
      : tournament_(tournament), game_(game) {
    // One lock covers both steps, so an abort that sets the flag and walks the list under it
    // either finds this game there or is noticed below.
    const std::lock_guard lock(tournament_->state_lock_);
    tournament_->running_games_.push_front(game_);
    // The abort may have come while the game was being set up.
    if (tournament_->abort_requested_) game_->Cancel();
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  ~Registration() {
    const std::lock_guard lock(tournament_->state_lock_);
    tournament_->running_games_.remove(game_);
  }

 private:
  SelfPlayTournament* const tournament_;
  SelfPlayGame* const game_;
};

void SelfPlayTournament::PlayOneGame(int game_number) {
  // Colours alternate by game number. If `player1_black_first_` is false, game 0 gives player 1
  // White and game 1 gives it Black; if it is true, the other way round.
  const bool player1_black = (game_number % 2 == 1) != player1_black_first_;
  const int white_player = player1_black ? 1 : 0;
  const int black_player = 1 - white_player;
  const Opening opening = TakeOpening(game_number);
  SelfPlayGame game(MakeSide(white_player, kWhite, game_number),
                    MakeSide(black_player, kBlack, game_number), share_trees_, opening);
  // Declared after `game`, so it is destroyed first and the list never holds a dead game. It must
  // also come before PlayMoves(), or an abort could not reach the game while it runs.
  const Registration registration(this, &game);

  // With a playthrough of 20, a draw of 35 allows resignation and a draw of 12 rules it out.
  const bool resign_enabled = Random::Get().GetFloat(100.0f) >= resign_playthrough_;
  game.PlayMoves(side_options_[white_player][kWhite].Get(kThreadsId),
                 side_options_[black_player][kBlack].Get(kThreadsId), training_, tablebase_.get(),
                 resign_enabled);
  // Cancelled games and those given up at the ply limit leave here, without a report, a training
  // file or a place in the tally.
  if (game.GetResult() == GameResult::UNDECIDED) return;

  GameInfo info{.result = game.GetResult(),
                .start_fen = opening.start_fen,
                .moves = game.GetMoves(),
                .play_start_ply = game.GetOpeningPlies(),
                .game_id = game_number,
                .player1_black = player1_black};
  if (!resign_enabled) info.resign_fp_threshold = game.ResignThresholdEstimate();
  // The moves include those of the opening, so equal counts mean that the game ended before any
  // search and has nothing to record.
  if (training_ && info.play_start_ply < std::ssize(info.moves)) {
    info.training_file = WriteTrainingFile(game, game_number);
  }
  on_game_(info);
  AddToTally(game, player1_black);
}

Opening SelfPlayTournament::TakeOpening(int game_number) {
  const std::lock_guard lock(state_lock_);
  return openings_.Take(game_number);
}

PlayerOptions SelfPlayTournament::MakeSide(int player, Colour colour, int game_number) {
  const OptionsDict& options = side_options_[player][colour];
  // Both callbacks share one relay, since the batch that one keeps is sent by the other. Each side
  // of each game gets its own, so their batches never mix.
  const auto relay = std::make_shared<ThinkingRelay>(
      ThinkingRelay::Speaker{
          .player = player + 1, .game_id = game_number, .is_black = colour == kBlack},
      options, CallbackUciResponder(on_best_move_, on_info_));
  const auto on_discard = [this](const Opening& opening) {
    const std::lock_guard lock(state_lock_);
    openings_.AddDiscarded(opening);
  };
  return {.network = side_networks_[player][colour],
          .on_best_move = [relay](const BestMoveInfo& info) { relay->OnBestMove(info); },
          .on_info = [relay](const std::vector<ThinkingInfo>& infos) { relay->OnInfo(infos); },
          .on_discard = on_discard,
          .nn_cache = side_caches_[player][colour],
          .options = &options,
          .limits = side_limits_[player][colour]};
}

// Reporting under the lock keeps the tallies in order when parallel games end together.
// `on_tournament_` must therefore do nothing that takes `state_lock_`.
void SelfPlayTournament::AddToTally(const SelfPlayGame& game, bool player1_black) {
  const std::lock_guard lock(state_lock_);
  // As the second index, false stands for White and true for Black, in line with Colour.
  ++tally_.outcome_counts[OutcomeForPlayer1(game.GetResult(), player1_black)][player1_black];
  tally_.total_moves += game.GetSearchedMoves();
  tally_.total_nodes += game.GetPlayoutsTotal();
  on_tournament_(tally_);
}

}  // namespace tyxlab
