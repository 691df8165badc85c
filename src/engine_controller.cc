#include "engine_controller.h"

#include <utility>

#include "mcts/common_options.h"
#include "mcts/params.h"
#include "utils/configfile.h"
#include "utils/exception.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

constexpr BoolOptionId kPonderId{
    {"ponder", "Ponder", "This option is ignored. Here to please chess GUIs."}, true};

constexpr BoolOptionId kShowWdlId{
    {"show-wdl", "UCI_ShowWDL", "Show win, draw and lose probability."}, false};

constexpr BoolOptionId kShowMovesLeftId{
    {"show-movesleft", "UCI_ShowMovesLeft", "Show estimated moves left."}, false};

constexpr BoolOptionId kStrictUciTimingId{
    {"strict-uci-timing", "StrictTiming",
     "The UCI host compensates for lag, waits for the 'readyok' reply before sending 'go' and only "
     "then starts timing."},
    false};

// A ponder search starts before the expected reply, so that it also covers the other replies. This
// link reduces each of its batches to one line, as if the search had started after that reply.
class PonderResponseTransformer : public TransformingUciResponder {
 public:
  PonderResponseTransformer(std::unique_ptr<UciResponder> next, std::string ponder_text)
      : TransformingUciResponder(std::move(next)), ponder_text_(std::move(ponder_text)) {}

 private:
  static ThinkingInfo OnePlyLater(ThinkingInfo info) {
    if (info.mate) info.mate = -*info.mate;
    if (info.score) info.score = -*info.score;
    if (info.wdl) std::swap(info.wdl->w, info.wdl->l);
    if (info.depth > 1) --info.depth;
    if (info.seldepth > 1) --info.seldepth;
    info.pv.clear();
    return info;
  }

  void TransformThinkingInfo(std::vector<ThinkingInfo>* infos) override {
    ThinkingInfo result;
    for (const ThinkingInfo& info : *infos) {
      if (info.multipv <= 1) result = OnePlyLater(info);
      if (!info.pv.empty() && info.pv.front().as_string() == ponder_text_) {
        result.pv.assign(info.pv.begin() + 1, info.pv.end());
      }
    }
    *infos = {result};
  }

  const std::string ponder_text_;
};

struct CheckedGame {
  // As White sees the board.
  std::vector<Move> moves;
  Position last;
};

// Throws for a position that cannot be played from, and for the first move that is not legal.
CheckedGame CheckGame(const std::string& fen, std::span<const std::string> move_texts) {
  CheckedGame game{.moves = {}, .last = Position::FromFen(fen)};
  for (const std::string& text : move_texts) {
    const Move move = game.last.GetBoard().ParseLegalMove(text);
    game.moves.push_back(move.MirroredIf(game.last.IsBlackToMove()));
    game.last = Position(game.last, move);
  }
  return game;
}

// The legal ones among the moves, relative to the side to move.
MoveList ParseSearchMoves(const std::vector<std::string>& texts, const ChessBoard& board) {
  MoveList moves;
  for (const std::string& text : texts) {
    if (const auto move = board.FindLegalMove(Move(text, board.flipped()))) moves.push_back(*move);
  }
  if (moves.empty() && !texts.empty()) throw Exception("No legal searchmoves.");
  return moves;
}

std::chrono::system_clock::time_point ToWallClock(std::chrono::steady_clock::time_point time) {
  using std::chrono::microseconds;
  return std::chrono::system_clock::now() +
         std::chrono::duration_cast<microseconds>(time - std::chrono::steady_clock::now());
}

}  // namespace

EngineController::EngineController(const OptionsDict& options, std::unique_ptr<UciResponder> sink)
    : engine_options_(options), uci_sink_(std::move(sink)) {}

// The search borrows members that are declared after it, and so would be destroyed before it.
EngineController::~EngineController() { active_search_.reset(); }

void EngineController::PopulateOptions(OptionsParser* options) {
  NetworkFactory::PopulateOptions(options);
  options->Add(kThreadsOptionId);
  options->Add(kNNCacheSizeId);
  SearchParams::Populate(options);
  options->Add(kSyzygyTablebaseId);
  options->Add(kPonderId);
  options->Add(kUciChess960);
  options->Add(kShowWdlId);
  options->Add(kShowMovesLeftId);
  ConfigFile::PopulateOptions(options);
  PopulateTimeManagementOptions(options);
  options->Add(kStrictUciTimingId);
  options->HideOption(kStrictUciTimingId);
}

void EngineController::AwaitIdle() {
  const std::lock_guard lock(busy_lock_);
  RestartMoveClock();
}

void EngineController::NewGame() {
  RestartMoveClock();
  const std::lock_guard lock(busy_lock_);
  // The search goes first, or it would refill the cache.
  active_search_.reset();
  nn_cache_.Clear();
  node_tree_.reset();
  stored_position_ = {};
  ReplaceTimeManager();
  UpdateFromUciOptions();
}

void EngineController::StorePosition(const std::string& fen,
                                     const std::vector<std::string>& moves) {
  RestartMoveClock();
  const std::lock_guard lock(busy_lock_);
  stored_position_ = {.fen = fen, .moves = moves};
  active_search_.reset();
}

Position EngineController::GetStoredPosition() const {
  return CheckGame(stored_position_.fen, stored_position_.moves).last;
}

void EngineController::Go(const GoParams& params) {
  if (strict_timing_ || !move_clock_start_) RestartMoveClock();
  const std::lock_guard lock(busy_lock_);
  last_go_ = params;

  std::span<const std::string> moves = stored_position_.moves;
  std::optional<std::string> ponder_move;
  if (params.ponder && !moves.empty()) {
    ponder_move = moves.back();
    moves = moves.first(moves.size() - 1);
  }
  SetupPosition(stored_position_.fen, moves);
  const ChessBoard& board = node_tree_->HeadPosition().GetBoard();
  // The ponder move is not played before the hit, but an illegal one is reported at once.
  if (ponder_move) board.ParseLegalMove(*ponder_move);
  const MoveList search_moves = ParseSearchMoves(params.searchmoves, board);

  auto search = std::make_unique<Search>(
      *node_tree_, loaded_network_.get(), MakeResponseChain(ponder_move), search_moves,
      *move_clock_start_, time_mgr_->GetStopper(params, *node_tree_), params.IsInfinite(),
      engine_options_, &nn_cache_, tablebase_.get());
  LOG_FILE << "Timer started at " << FormatTime(ToWallClock(*move_clock_start_));
  search->StartThreads(engine_options_.Get(kThreadsOptionId));
  active_search_ = std::move(search);
}

void EngineController::StopSearch() {
  if (active_search_) active_search_->Stop();
}

void EngineController::AcceptPonderHit() {
  RestartMoveClock();
  last_go_.ponder = false;
  Go(last_go_);
}

// Each link wraps the ones before it, so the search's output passes them in reverse.
std::unique_ptr<UciResponder> EngineController::MakeResponseChain(
    const std::optional<std::string>& ponder_move) {
  std::unique_ptr<UciResponder> chain =
      std::make_unique<NonOwningUciRespondForwarder>(uci_sink_.get());
  if (ponder_move) {
    chain = std::make_unique<PonderResponseTransformer>(std::move(chain), *ponder_move);
  }
  if (!engine_options_.Get(kUciChess960)) {
    chain = std::make_unique<Chess960Transformer>(std::move(chain),
                                                  node_tree_->HeadPosition().GetBoard());
  }
  if (!engine_options_.Get(kShowWdlId)) {
    chain = std::make_unique<WDLResponseFilter>(std::move(chain));
  }
  if (!engine_options_.Get(kShowMovesLeftId)) {
    chain = std::make_unique<MovesLeftResponseFilter>(std::move(chain));
  }
  return chain;
}

void EngineController::SetupPosition(const std::string& fen, std::span<const std::string> moves) {
  active_search_.reset();
  UpdateFromUciOptions();
  const CheckedGame game = CheckGame(fen, moves);

  if (!node_tree_) node_tree_ = std::make_unique<NodeTree>();
  const bool same_game = node_tree_->ResetToPosition(fen, game.moves);
  if (!same_game || !time_mgr_ || time_mgr_config_ != TimeManagerConfiguration(engine_options_)) {
    ReplaceTimeManager();
  }
}

void EngineController::ReplaceTimeManager() {
  // If the options describe no manager there is none, and so each "go" tries again and says why.
  time_mgr_.reset();
  time_mgr_ = MakeTimeManager(engine_options_);
  time_mgr_config_ = TimeManagerConfiguration(engine_options_);
}

void EngineController::UpdateFromUciOptions() {
  UpdateTablebase();
  UpdateNetwork();
  nn_cache_.SetCapacity(engine_options_.Get(kNNCacheSizeId));
  strict_timing_ = engine_options_.Get(kStrictUciTimingId);
}

void EngineController::UpdateTablebase() {
  const std::string paths = engine_options_.Get(kSyzygyTablebaseId);
  if (paths == tablebase_paths_) return;
  tablebase_.reset();
  tablebase_paths_ = paths;
  tablebase_ = LoadTablebase(paths);
}

void EngineController::UpdateNetwork() {
  const NetworkFactory::BackendConfiguration config(engine_options_);
  if (config == loaded_config_) return;
  loaded_network_ = NetworkFactory::LoadNetwork(engine_options_);
  loaded_config_ = config;
  // Both hold the evaluations of the previous network.
  nn_cache_.Clear();
  node_tree_.reset();
}

}  // namespace tyxlab
