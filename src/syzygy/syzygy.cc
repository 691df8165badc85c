#include "syzygy/syzygy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "syzygy/registry.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

using syzygy::TableKind;
using syzygy::TableValue;

// By WDL value + 2: the DTZ of a position whose best move zeroes the fifty-move counter.
constexpr std::array kWdlToDtz = {-1, -1 - kFiftyMovePlies, 0, 1 + kFiftyMovePlies, 1};

int DtzOfZeroingMove(WDLScore wdl) { return kWdlToDtz[wdl - WDL_LOSS]; }

int Sign(int value) { return (value > 0) - (value < 0); }

ChessBoard AfterMove(ChessBoard board, Move move) {
  board.ApplyMove(move);
  board.Mirror();
  return board;
}

bool IsPawnMove(const ChessBoard& board, Move move) { return board.pawns().test(move.from()); }

bool IsCapture(const ChessBoard& board, Move move) {
  // A pawn that changes its file captures even on an empty square, en passant.
  return board.theirs().test(move.to()) ||
         (IsPawnMove(board, move) && move.from().file() != move.to().file());
}

bool IsZeroing(const ChessBoard& board, Move move) {
  return IsPawnMove(board, move) || IsCapture(board, move);
}

bool IsMated(const ChessBoard& board) {
  return board.IsUnderCheck() && board.GenerateLegalMoves().empty();
}

// Orders root moves by their DTZ. All wins that are safely inside the fifty-move limit rank alike,
// as do all losses that are far from it; beyond those, faster wins and slower losses rank higher.
int64_t RankByDtz(int64_t dtz, int64_t rule50_ply, bool has_repeated) {
  // So large that no distance and no counter brings a win or a loss past a draw.
  constexpr int64_t kSafeWin = int64_t{1} << 40;
  if (dtz > 0) {
    const int64_t plies = dtz + rule50_ply;
    return plies < kFiftyMovePlies && !has_repeated ? kSafeWin : kSafeWin - plies;
  }
  if (dtz < 0) {
    return rule50_ply - 2 * dtz < kFiftyMovePlies ? -kSafeWin : -kSafeWin + rule50_ply - dtz;
  }
  return 0;
}

// Appends the legal moves that `rank_of(move, &state)` ranks highest, unless it fails for any.
template <typename RankOf>
bool AppendBestMoves(const ChessBoard& board, RankOf rank_of, MoveList* best_moves) {
  MoveList best;
  int64_t best_rank = std::numeric_limits<int64_t>::min();
  for (const Move move : board.GenerateLegalMoves()) {
    ProbeState state = ProbeState::OK;
    const int64_t rank = rank_of(move, &state);
    if (state == ProbeState::FAIL) return false;
    if (rank > best_rank) {
      best_rank = rank;
      best.clear();
    }
    if (rank == best_rank) best.push_back(move);
  }
  best_moves->insert(best_moves->end(), best.begin(), best.end());
  return true;
}

}  // namespace

SyzygyTablebase::SyzygyTablebase() = default;
SyzygyTablebase::~SyzygyTablebase() = default;

bool SyzygyTablebase::init(const std::string& paths) {
  impl_ = std::make_unique<SyzygyTablebaseImpl>(paths);
  max_cardinality_ = impl_->max_cardinality();
  if (max_cardinality_ == 0) impl_.reset();
  return impl_ != nullptr;
}

std::unique_ptr<SyzygyTablebase> LoadTablebase(const std::string& paths) {
  if (paths.empty()) return nullptr;
  LOG_STDERR << "Loading Syzygy tablebases from " << paths;
  auto tablebase = std::make_unique<SyzygyTablebase>();
  if (tablebase->init(paths)) return tablebase;
  LOG_STDERR << "Failed to load Syzygy tablebases!";
  return nullptr;
}

WDLScore SyzygyTablebase::probe_wdl(const Position& position, ProbeState* state) const {
  return search(position.GetBoard(), Resolve::kCaptures, state);
}

int SyzygyTablebase::probe_dtz(const Position& position, ProbeState* state) const {
  return ProbeDtz(position.GetBoard(), state);
}

bool SyzygyTablebase::root_probe(const Position& position, bool has_repeated,
                                 MoveList* best_moves) const {
  const ChessBoard& board = position.GetBoard();
  const auto rank_of = [&](Move move, ProbeState* state) {
    return RankByDtz(DtzOfMove(board, move, state), position.GetRule50Ply(), has_repeated);
  };
  return AppendBestMoves(board, rank_of, best_moves);
}

bool SyzygyTablebase::root_probe_wdl(const Position& position, MoveList* best_moves) const {
  const ChessBoard& board = position.GetBoard();
  const auto rank_of = [&](Move move, ProbeState* state) { return WdlOfMove(board, move, state); };
  return AppendBestMoves(board, rank_of, best_moves);
}

WDLScore SyzygyTablebase::search(const ChessBoard& board, Resolve resolve,
                                 ProbeState* state) const {
  const auto must_resolve = resolve == Resolve::kCaptures ? IsCapture : IsZeroing;
  const GeneratedMoves moves = board.GenerateLegalMoves();
  WDLScore best = WDL_LOSS;
  size_t resolved = 0;
  for (const Move move : moves) {
    if (!must_resolve(board, move)) continue;
    best = std::max(best, WdlOfMove(board, move, state));
    if (*state == ProbeState::FAIL) return WDL_DRAW;
    // With no other move, the table must not be asked: without its en-passant capture, the
    // position could be mate or stalemate.
    if (++resolved == moves.size() || best == WDL_WIN) {
      *state = ProbeState::BEST_MOVE_ZEROES;
      return best;
    }
  }

  const TableValue stored = impl_ ? impl_->probe_table(board, TableKind::kWdl) : TableValue{};
  *state = stored.state;
  if (stored.state == ProbeState::FAIL) return WDL_DRAW;
  if (stored.value > best) return static_cast<WDLScore>(stored.value);
  if (best > WDL_DRAW) *state = ProbeState::BEST_MOVE_ZEROES;
  return best;
}

int SyzygyTablebase::ProbeDtz(const ChessBoard& board, ProbeState* state) const {
  // A DTZ table holds nothing useful for a draw, or where the best move zeroes.
  const WDLScore wdl = search(board, Resolve::kZeroingMoves, state);
  if (*state == ProbeState::FAIL || wdl == WDL_DRAW) return 0;
  if (*state == ProbeState::BEST_MOVE_ZEROES) return DtzOfZeroingMove(wdl);

  const TableValue stored = impl_->probe_table(board, TableKind::kDtz, wdl);
  *state = stored.state;
  if (stored.state == ProbeState::FAIL) return 0;
  if (stored.state == ProbeState::OTHER_SIDE_TABLE) return DtzFromMoves(board, wdl, state);
  return DtzOfZeroingMove(wdl) + Sign(wdl) * stored.value;
}

int SyzygyTablebase::DtzFromMoves(const ChessBoard& board, WDLScore wdl, ProbeState* state) const {
  // The lowest value is the fastest win, and also the slowest loss.
  std::optional<int> best;
  for (const Move move : board.GenerateLegalMoves()) {
    const int dtz = DtzOfMove(board, move, state);
    if (*state == ProbeState::FAIL) return 0;
    if (Sign(dtz) == Sign(wdl)) best = std::min(best.value_or(dtz), dtz);
  }
  // A side without moves is mated.
  return best.value_or(DtzOfZeroingMove(WDL_LOSS));
}

WDLScore SyzygyTablebase::WdlOfMove(const ChessBoard& board, Move move, ProbeState* state) const {
  return static_cast<WDLScore>(-search(AfterMove(board, move), Resolve::kCaptures, state));
}

int SyzygyTablebase::DtzOfMove(const ChessBoard& board, Move move, ProbeState* state) const {
  if (IsZeroing(board, move)) return DtzOfZeroingMove(WdlOfMove(board, move, state));
  const ChessBoard child = AfterMove(board, move);
  const int dtz = -ProbeDtz(child, state);
  // A mate ends the count just as a zeroing move does.
  if (dtz == 1 && IsMated(child)) return 1;
  return dtz + Sign(dtz);
}

}  // namespace tyxlab
