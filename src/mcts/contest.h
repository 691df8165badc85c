// The children of one node as they compete for the visits that reach it. Edges are sorted by prior,
// so of the unstarted ones only the first can lead, and only the next can be its rival. The later
// ones enter the contest as those are started.

#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <span>

#include "mcts/scoring.h"

namespace tyxlab {

class Contest {
 public:
  static constexpr int kNoLimit = std::numeric_limits<int>::max();

  struct Contender {
    EdgeAndNode child;
    float prior;
    float utility;
    uint32_t visits_started;
    // What is to go down to the child, or to collide with it.
    int visits_won;
  };

  struct Lead {
    // Null when no child was eligible.
    Contender* leader;
    // How many visits it takes before another child draws level, or kNoLimit.
    int visits;
  };

  // Only the first `edge_count` edges take part.
  Contest(const Node& node, int edge_count, const SearchParams::Exploration& exploration,
          const MovesLeftUtility& moves_left, float draw_score)
      : edge_count_(edge_count),
        next_edge_(node.Edges().begin()),
        moves_left_(moves_left),
        draw_score_(draw_score),
        puct_(PuctMultiplier(exploration, node)) {
    float visited_policy = 0.0f;
    for (const Node& child : node.VisitedNodes()) {
      visited_policy += node.GetEdges()[child.Index()].GetP();
      visited_end_ = child.Index() + 1;
    }
    fpu_ = FirstPlayUrgency(exploration, node, draw_score, visited_policy);
  }

  // Those that have entered so far, in edge order.
  std::span<Contender> contenders() { return {contenders_, static_cast<size_t>(entered_)}; }
  int IndexOf(const Contender& contender) const {
    return static_cast<int>(&contender - contenders_);
  }

  Lead FindLead() {
    for (; first_unstarted_ < edge_count_; ++first_unstarted_) {
      if (Enter(first_unstarted_).visits_started == 0) break;
    }
    if (first_unstarted_ + 1 < edge_count_) Enter(first_unstarted_ + 1);

    TopTwo top;
    for (int i = 0; i < entered_; ++i) top.Add(i, scores_[i]);
    return LeadOf(top);
  }

  // The same, as if the children that are not eligible were not there.
  template <typename Predicate>
  Lead FindLeadAmong(Predicate is_eligible) {
    TopTwo top;
    bool passed_unstarted = false;
    for (int i = 0; i < edge_count_; ++i) {
      const Contender& contender = Enter(i);
      if (!is_eligible(contender.child)) continue;
      top.Add(i, scores_[i]);
      if (passed_unstarted) break;
      passed_unstarted = contender.visits_started == 0;
    }
    return top.best_index < 0 ? Lead{} : LeadOf(top);
  }

  void StartVisits(Contender* contender, int visits) {
    contender->visits_started += visits;
    scores_[IndexOf(*contender)] = ScoreOf(*contender);
  }

 private:
  // Of equal scores, the first is the best.
  struct TopTwo {
    void Add(int index, float score) {
      best_index = score > best ? index : best_index;
      second = std::max(second, std::min(best, score));
      best = std::max(best, score);
    }

    int best_index = -1;
    float best = std::numeric_limits<float>::lowest();
    float second = std::numeric_limits<float>::lowest();
  };

  // All the edges before this one must have entered.
  const Contender& Enter(int index) {
    if (index < entered_) return contenders_[index];
    const EdgeAndNode child = *next_edge_;
    ++next_edge_;
    ++entered_;
    Contender contender{.child = child,
                        .prior = child.GetP(),
                        .utility = fpu_,
                        .visits_started = child.GetNStarted(),
                        .visits_won = 0};
    if (index < visited_end_ && child.IsVisited()) {
      const float q = child.node->GetQ(draw_score_);
      contender.utility = q + moves_left_(child, q);
    }
    scores_[index] = ScoreOf(contender);
    return *std::construct_at(&contenders_[index], contender);
  }

  float ScoreOf(const Contender& contender) const {
    return ExplorationBonus(contender.prior, puct_, contender.visits_started) + contender.utility;
  }

  // Solves the leader's score for the visits at which it equals the second one.
  Lead LeadOf(const TopTwo& top) {
    Contender& leader = contenders_[top.best_index];
    if (leader.utility >= top.second) return {&leader, kNoLimit};
    const float visits = leader.prior * puct_ / (top.second - leader.utility) -
                         static_cast<float>(leader.visits_started + 1) + 1.0f;
    return {&leader, static_cast<int>(std::max(1.0f, std::min(visits, 1e9f)))};
  }

  const int edge_count_;
  Edge_Iterator next_edge_;
  const MovesLeftUtility moves_left_;
  const float draw_score_;
  const float puct_;
  float fpu_;
  // From this index on, every child counts as unvisited.
  int visited_end_ = 0;
  int entered_ = 0;
  // All the children before this index are started.
  int first_unstarted_ = 0;

  // The scores lie apart because finding the lead reads nothing else. Neither array is cleared,
  // which is what the union is for.
  std::array<float, Node::kMaxEdges> scores_;
  union {
    Contender contenders_[Node::kMaxEdges];
  };
};

}  // namespace tyxlab
