/*
 * Plays one game between two players and, in training, collects a record for each move it
 * searches. Construction sets up the trees and plays the opening; PlayMoves then repeats search,
 * adjudication, choice, record and move until a rule, an adjudication or a cancellation ends the
 * game. Records are completed with the result, so WriteRecords belongs after PlayMoves. Cancel is
 * meant to come from another thread while a search runs, and lock_ guards the pointer to that
 * search.
 */
#include "selfplay/game.h"

#include <algorithm>
#include <utility>

#include "mcts/stoppers/intrinsic.h"
#include "selfplay/openings.h"
#include "utils/exception.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

// A draw by visits yields the most visited move at least once in Node::kMaxEdges tries, on average.
// So a choice that is refused this often has no way to change.
constexpr size_t kMaxRepicks = 10'000;

std::shared_ptr<NodeTree> MakeTree(const std::string& fen) {
  auto tree = std::make_shared<NodeTree>();
  tree->ResetToPosition(fen, {});
  return tree;
}

std::unique_ptr<SearchStopper> MakeStopper(const MoveLimits& limits, const OptionsDict& options) {
  auto chain = std::make_unique<ChainedSearchStopper>();
  chain->AddStopper(std::make_unique<VisitsStopper>(
      limits.visits == kNoLimit ? kUnlimitedVisits : limits.visits, /*populate_hints=*/false));
  if (limits.playouts != kNoLimit) {
    chain->AddStopper(std::make_unique<PlayoutsStopper>(limits.playouts, /*populate_hints=*/false));
  }
  if (limits.movetime != kNoLimit) {
    chain->AddStopper(std::make_unique<TimeLimitStopper>(limits.movetime));
  }
  PopulateIntrinsicStoppers(chain.get(), options);
  return chain;
}

// `move` is as White sees the board.
EdgeAndNode FindChild(const NodeTree& tree, Move move) {
  for (const EdgeAndNode child : tree.GetCurrentHead()->Edges()) {
    if (child.GetMove(tree.IsBlackToMove()) == move) return child;
  }
  return {};
}

// Is 0 when no move was visited. ChooseMove then asks for no visits, and its first choice stands.
uint32_t MostVisits(const Node& parent) {
  uint32_t most = 0;
  for (const EdgeAndNode child : parent.Edges()) most = std::max(most, child.GetN());
  return most;
}

// A move without visits is taken to be as good as the position.
EvaluatedMove Evaluate(const NodeTree& tree, Move move) {
  if (const EdgeAndNode child = FindChild(tree, move); child.IsVisited()) {
    // A node's WL speaks for the side that moved into it, so the child's serves the mover as it
    // is, while the head's below changes sign: 0.3 there becomes -0.3. The child counts its moves
    // left from after the move, hence one more.
    return {move, {child.node->GetWL(), child.node->GetD(), child.node->GetM() + 1.0f}};
  }
  const Node& head = *tree.GetCurrentHead();
  return {move, {-head.GetWL(), head.GetD(), head.GetM()}};
}

}  // namespace

// The settings are read from sides_ because the parameters have been moved from by then. The trees
// must exist before PlayOpening, which advances them.
SelfPlayGame::SelfPlayGame(PlayerOptions white, PlayerOptions black, bool shared_tree,
                           const Opening& opening)
    : sides_{std::move(white), std::move(black)},
      history_fill_{SearchParams(*sides_[kWhite].options).GetHistoryFill(),
                    SearchParams(*sides_[kBlack].options).GetHistoryFill()},
      start_fen_(opening.start_fen),
      uci_chess960_(sides_[kWhite].options->Get(kUciChess960) ||
                    sides_[kBlack].options->Get(kUciChess960)),
      record_input_format_(sides_[kWhite].network->GetCapabilities().input_format) {
  trees_[kWhite] = MakeTree(start_fen_);
  trees_[kBlack] = shared_tree ? trees_[kWhite] : MakeTree(start_fen_);
  PlayOpening(opening.moves);
}

void SelfPlayGame::PlayOpening(const MoveList& moves) {
  const float white = sides_[kWhite].options->Get(kOpeningStopProbId);
  const float black = sides_[kBlack].options->Get(kOpeningStopProbId);
  if (white != 0.0f && black != 0.0f && white != black) {
    throw Exception("Stop probabilities must be both equal or zero!");
  }
  for (const Move move : moves) {
    // opening_plies_ counts the plies already played, so for 8 moves this runs from 8 down to 1.
    // The draw comes before the move, so an opening can stop before its first.
    const int moves_left = static_cast<int>(moves.size()) - opening_plies_;
    const float chance = SideToMove() == kWhite ? OpeningStopChance(white, black, moves_left)
                                                : OpeningStopChance(black, white, moves_left);
    if (chance > Random::Get().GetFloat(1.0f)) return;
    MakeMove(move);
    ++opening_plies_;
  }
}

void SelfPlayGame::MakeMove(Move move) {
  const ChessBoard& board = MoversTree().HeadPosition().GetBoard();
  // The board is as the mover sees it and `move` as White does, so the move is mirrored for the
  // conversion and back for moves_. Castling is kept as king to rook square (e1h1) in Chess960,
  // otherwise as two steps (e1g1).
  const Move relative = move.MirroredIf(board.flipped());
  const Move reported =
      uci_chess960_ ? board.ToRookSquareCastling(relative) : board.ToTwoSquareCastling(relative);
  moves_.push_back(reported.MirroredIf(board.flipped()));

  trees_[kWhite]->MakeMove(move);
  // With a shared tree both pointers lead to one object, which must not advance twice.
  if (trees_[kBlack] != trees_[kWhite]) trees_[kBlack]->MakeMove(move);
}

void SelfPlayGame::PlayMoves(int white_threads, int black_threads, bool training,
                             SyzygyTablebase* tablebase, bool resign_enabled) {
  // The records of both sides use White's input format, so Black's network must share it. Without
  // training the two may differ.
  if (training && sides_[kBlack].network->GetCapabilities().input_format != record_input_format_) {
    throw Exception("Can't mix networks with different input format!");
  }
  while (!aborted_ && !EndsByRule()) {
    // False means cancelled. The result is then still UNDECIDED, as EndsByRule has just set it.
    if (!RunSearch(SideToMove() == kWhite ? white_threads : black_threads, tablebase)) return;

    SearchOutcome outcome;
    outcome.best.eval = search_->GetBestEval(&outcome.best.move, &outcome.best_is_terminal);
    const Forecast forecast(SideToMove(), outcome.best.eval.wl, outcome.best.eval.d);
    extremes_.Add(forecast);
    if (resign_enabled && EndsByAdjudication(forecast)) return;

    outcome.played = ChooseMove();
    if (training) AppendRecord(outcome);
    // ChooseMove and AppendRecord need the search, and the search works on the tree that MakeMove
    // advances, so it has to go between them.
    DropSearch();
    MakeMove(outcome.played.move);
  }
}

bool SelfPlayGame::EndsByRule() {
  result_ = MoversTree().GetPositionHistory().ComputeGameResult();
  if (result_ != GameResult::UNDECIDED) return true;
  // At the ply limit the game stops with its result still UNDECIDED, and only this flag tells why.
  ended_by_adjudication_ = MoversTree().GetPlyCount() >= kMaxGamePly;
  return ended_by_adjudication_;
}

bool SelfPlayGame::EndsByAdjudication(const Forecast& forecast) {
  const int move_number = MoversTree().GetPositionHistory().GetLength() / 2 + 1;
  result_ = Adjudicate(forecast, move_number, *Mover().options);
  ended_by_adjudication_ = result_ != GameResult::UNDECIDED;
  return ended_by_adjudication_;
}

bool SelfPlayGame::RunSearch(int threads, SyzygyTablebase* tablebase) {
  const PlayerOptions& side = Mover();
  if (!side.options->Get(kReuseTreeId)) MoversTree().TrimTreeAtHead();
  {
    // Test and creation share one lock: Cancel comes either before, and no search is made, or
    // after, and finds one to abort. The lock ends before Wait, or Cancel would block until the
    // search was over.
    const std::lock_guard lock(lock_);
    if (aborted_) return false;
    search_ =
        std::make_unique<Search>(MoversTree(), side.network, MakeResponder(), MoveList(),
                                 Search::Clock::now(), MakeStopper(side.limits, *side.options),
                                 /*infinite=*/false, *side.options, side.nn_cache, tablebase);
  }
  search_->StartThreads(threads);
  search_->Wait();
  ++searched_moves_;
  playouts_total_ += search_->GetTotalPlayouts();
  return !aborted_;
}

std::unique_ptr<UciResponder> SelfPlayGame::MakeResponder() const {
  auto responder = std::make_unique<CallbackUciResponder>(Mover().on_best_move, Mover().on_info);
  if (uci_chess960_) return responder;
  return std::make_unique<Chess960Transformer>(std::move(responder),
                                               MoversTree().HeadPosition().GetBoard());
}

// Draws again for as long as the search's choice has too few visits. A choice made without
// temperature cannot change, so it stands. If no draw has enough, as when the draw weighs the moves
// by their priors and that of the most visited is 0, the first choice stands too, and nothing was
// discarded.
EvaluatedMove SelfPlayGame::ChooseMove() {
  const NodeTree& tree = MoversTree();
  Move move = search_->GetBestMove();
  if (!search_->ChoosesAtRandom()) return Evaluate(tree, move);

  // Lowered to what the most visited move has, or no draw could meet it: an option of 50 with at
  // most 20 visits asks for 20.
  const uint32_t enough_visits = std::min<uint32_t>(Mover().options->Get(kMinimumAllowedVistsId),
                                                    MostVisits(*tree.GetCurrentHead()));
  MoveList refused;
  while (FindChild(tree, move).GetN() < enough_visits) {
    refused.push_back(move);
    if (refused.size() == kMaxRepicks) return Evaluate(tree, refused.front());
    search_->ResetBestMove();
    move = search_->GetBestMove();
  }
  for (const Move refused_move : refused) Discard(refused_move);
  return Evaluate(tree, move);
}

void SelfPlayGame::Discard(Move move) const {
  // The move is tried on a copy, which leaves the tree alone. If it ends the game, there is
  // nothing left to play from it and it is not reported.
  PositionHistory history = MoversTree().GetPositionHistory();
  history.Append(move.MirroredIf(history.IsBlackToMove()));
  if (history.ComputeGameResult() != GameResult::UNDECIDED) return;

  Opening opening{.start_fen = start_fen_, .moves = moves_};
  opening.moves.push_back(move);
  Mover().on_discard(opening);
}

void SelfPlayGame::AppendRecord(const SearchOutcome& outcome) {
  // The pin lives until the record is made, and with it the entry that MakeRecord reads. Without
  // an entry MakeRecord gets null.
  const NNCachePin cached = search_->GetCachedNNEval(MoversTree().GetCurrentHead());
  records_.push_back(MakeRecord(MoversTree(), outcome, cached ? &*cached : nullptr,
                                record_input_format_, history_fill_[SideToMove()]));
}

void SelfPlayGame::DropSearch() {
  // Without the lock, Cancel could call Abort on a search that is being destroyed.
  const std::lock_guard lock(lock_);
  search_.reset();
}

void SelfPlayGame::Cancel() {
  const std::lock_guard lock(lock_);
  aborted_ = true;
  if (search_) search_->Abort();
}

float SelfPlayGame::ResignThresholdEstimate() const {
  return extremes_.FalsePositiveThreshold(result_, sides_[kWhite].options->Get(kResignWDLStyleId));
}

void SelfPlayGame::WriteRecords(TrainingDataWriter& writer) const {
  // Completes a copy, so records_ keeps its unfinished form and a second call starts from the same
  // state.
  std::vector<V6TrainingData> records = records_;
  CompleteRecords(records, result_, ended_by_adjudication_);
  for (const V6TrainingData& record : records) writer.WriteChunk(record);
}

}  // namespace tyxlab
