// The settings of one search, copied out of the options when the search is built. The options may
// therefore change while it runs, and its threads read these without a lock. What each one means is
// told by its help text in search_options.h.

#pragma once

#include <cstdint>
#include <string>

#include "neural/encoder.h"
#include "utils/optionsparser.h"

namespace tyxlab {

struct SearchParams {
  // How keen a node is on its less visited children, and what it expects of the unvisited ones.
  struct Exploration {
    float cpuct;
    float cpuct_base;
    float cpuct_factor;
    bool fpu_absolute;
    float fpu_value;
  };

  struct MovesLeft {
    float max_effect;
    float threshold;
    float slope;
    float constant_factor;
    float scaled_factor;
    float quadratic_factor;
  };

  // As fractions of a win. The side to move is the one at the root.
  struct DrawScores {
    float side_to_move;
    float opponent;
    float white;
    float black;
  };

  struct Collisions {
    // The colliding visits that one batch may hold. A small tree affords few.
    int BudgetFor(int64_t tree_size) const;

    int max_visits;
    int scaling_start;
    int scaling_end;
    float scaling_power;
  };

  struct Tasks {
    int workers;
    int minimum_picking_work;
    int minimum_remaining_picking_work;
    int minimum_processing_work;
    int minimum_per_task_processing;
  };

  struct Temperature {
    // The temperature after that many full moves of the game. At 0 the best move is played.
    float At(int moves_played) const;

    float initial;
    int decay_moves;
    int decay_delay_moves;
    int cutoff_move;
    float endgame;
    float value_cutoff;
    float visit_offset;
  };

  // Declares the options.
  static void Populate(OptionsParser* parser);

  // Throws when the draw scores add up to more than a win.
  explicit SearchParams(const OptionsDict& options);

  const Exploration& GetExploration(bool at_root) const {
    return at_root ? root_exploration : exploration;
  }
  FillEmptyHistory GetHistoryFill() const { return history_fill; }

  // Scoring moves.
  Exploration exploration;
  Exploration root_exploration;
  MovesLeft moves_left;
  DrawScores draw_scores;
  float policy_temperature;
  float noise_epsilon;
  float noise_alpha;

  // Growing the tree.
  bool two_fold_draws;
  bool sticky_endgames;
  bool syzygy_fast_play;
  uint32_t solid_tree_threshold;

  // Gathering and evaluating batches.
  FillEmptyHistory history_fill;
  int cache_history_length;
  int minibatch_size;
  int max_prefetch;
  bool out_of_order_eval;
  // For one batch; at least 1.
  int max_out_of_order_evals;
  Collisions collisions;

  // Sharing the work between threads.
  int max_concurrent_searchers;
  int idling_minimum_work;
  int thread_idling_threshold;
  float nps_limit;
  Tasks tasks;

  // Choosing the move and reporting.
  Temperature temperature;
  int multi_pv;
  bool per_pv_counters;
  std::string score_type;
  bool display_cache_usage;
  bool verbose_move_stats;
  bool log_live_stats;
};

}  // namespace tyxlab
