// The "alphazero" time manager: every move takes the same share of the time that is left.

#include "mcts/stoppers/managers.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

class AlphazeroTimeManager : public TimeManager {
 public:
  AlphazeroTimeManager(int64_t overhead, const OptionsDict& params)
      : overhead_(overhead), time_pct_(params.GetOrDefault<float>("alphazero-time-pct", 12.0f)) {
    // Throwing at construction keeps the factor time_pct_ / 100 in GetStopper between 0 and 1.
    if (time_pct_ < 0 || time_pct_ > 100) {
      throw Exception("alphazero-time-pct value to be in range [0.0, 100.0]");
    }
  }

  std::unique_ptr<SearchStopper> GetStopper(const GoParams& params, const NodeTree& tree) override {
    const std::optional<PlayerClock> clock = GetPlayerClock(params, tree);
    if (!clock) return nullptr;
    // The overhead comes off before the share is taken: at 12 percent, with 60000 ms on the clock
    // and 200 ms of overhead, the budget is 0.12 * 59800 = 7176 ms. Increment and moves to go play
    // no part.
    return MakeBudgetStopper(time_pct_ / 100 * (clock->time - overhead_), *clock, overhead_);
  }

 private:
  const int64_t overhead_;
  const float time_pct_;
};

}  // namespace

std::unique_ptr<TimeManager> MakeAlphazeroTimeManager(int64_t overhead, const OptionsDict& params) {
  return std::make_unique<AlphazeroTimeManager>(overhead, params);
}

}  // namespace tyxlab
