// The "info" lines of a search: one for each of the best root moves, whenever there is news.

#include <algorithm>

#include "mcts/search.h"
#include "mcts/uci_score.h"

namespace tyxlab {
namespace {

constexpr int64_t kLongestSilenceMs = 5000;

}  // namespace

void Search::MaybeOutputInfo() {
  const std::lock_guard tree_lock(tree_lock_);
  const std::lock_guard lock(counters_lock_);
  // Once the reply is out or ruled out, nothing more is reported, so no info line can follow the
  // best move.
  if (reply_sent_ || !best_root_edge_ || !IsInfoDue()) return;
  SendUciInfo();
  if (params_.log_live_stats) SendMovesStats();
  // The search is over but its reply is held back until Stop(). The watchdog keeps coming round,
  // so the warning goes out again with each info that falls due.
  if (stop_requested_ && !reply_permitted_) {
    SendComments({"WARNING: Search has reached limit and does not make any progress."});
  }
}

// Any one change is enough. Without one, a report at 3000 ms is followed by the next once 8000 ms
// have passed.
bool Search::IsInfoDue() const {
  return best_root_edge_.edge != last_reported_edge_ ||
         last_reported_info_.depth != AverageDepth() ||
         last_reported_info_.seldepth != deepest_playout_ ||
         MillisecondsSince(move_start_time_) > last_reported_info_.time + kLongestSilenceMs;
}

void Search::SendUciInfo() {
  const ThinkingInfo common = GetCommonInfo();
  std::vector<ThinkingInfo> infos;
  for (const EdgeAndNode& line : GetBestChildrenNoTemperature(root_, params_.multi_pv, 0)) {
    ThinkingInfo& info = infos.emplace_back(common);
    if (params_.multi_pv > 1) info.multipv = static_cast<int>(infos.size());
    DescribeLine(line, &info);
  }
  // Only the first line is remembered, so a change in the lower lines of a multi-PV search is no
  // news to IsInfoDue().
  if (!infos.empty()) {
    last_reported_info_ = infos.front();
    if (best_root_edge_) last_reported_edge_ = best_root_edge_.edge;
  }
  responder_->OutputThinkingInfo(&infos);
}

ThinkingInfo Search::GetCommonInfo() const {
  ThinkingInfo info{.depth = AverageDepth(),
                    .seldepth = deepest_playout_,
                    .time = MillisecondsSince(move_start_time_),
                    .nodes = TotalNodes(),
                    .tb_hits = tablebase_hits_};
  if (params_.display_cache_usage) {
    const int64_t entries = nn_cache_->GetSize();
    // In thousandths: 50,000 entries of 200,000 give 250. The maximum keeps a zero capacity from
    // being a divisor.
    info.hashfull = static_cast<int>(entries * 1000 / std::max(nn_cache_->GetCapacity(), 1));
  }
  if (const int64_t elapsed_ms = MillisecondsSinceFirstPlayout(); elapsed_ms > 0) {
    // The speed counts this search's playouts alone, while `nodes` includes the visits that the
    // root had at the start.
    info.nps = static_cast<int>(playouts_ * 1000 / elapsed_ms);
  }
  return info;
}

// A move without visits shows the values of the root.
void Search::DescribeLine(const EdgeAndNode& line, ThinkingInfo* info) const {
  const float draw_score = DrawScore(false);
  // A child's values belong to the player who moves into it, so the root's own change sign before
  // they stand in.
  const float wl = line.GetWL(-root_->GetWL());
  const float q = line.GetQ(-root_->GetQ(-draw_score), draw_score);
  const float m = line.GetM(root_->GetM() + 1.0f);

  if (line.IsProven() && wl != 0.0f) {
    info->mate = ComputeMate(wl, m, line.node->IsTablebaseTerminal());
  } else {
    info->score = ComputeScore(params_.score_type, wl, q);
  }
  info->wdl = ComputeWdl(wl, line.GetD(root_->GetD()));
  // Plies become full moves, with an odd ply counted as a whole move: 5 give 3, and 4 give 2.
  if (moves_left_supported_) info->moves_left = static_cast<int>((m + 1.0f) * 0.5f);
  if (params_.per_pv_counters) info->nodes = line.GetN();
  info->pv = GetPrincipalVariation(line);
}

MoveList Search::GetPrincipalVariation(EdgeAndNode line) const {
  MoveList moves;
  for (bool black = game_history_.IsBlackToMove(); line; black = !black) {
    moves.push_back(line.GetMove(black));
    // An edge that has no node yet still gives its move, but there is nothing below it to follow.
    if (!line.node) break;
    line = GetBestChildNoTemperature(line.node, static_cast<int>(moves.size()));
  }
  return moves;
}

void Search::SendComments(const std::vector<std::string>& comments) const {
  std::vector<ThinkingInfo> infos;
  for (const std::string& comment : comments) infos.push_back({.comment = comment});
  responder_->OutputThinkingInfo(&infos);
}

}  // namespace tyxlab
