/*
 * Predicts from recorded visit counts whether another root move can pass the leader by a given
 * time, extending each move's rate in a straight line.
 */
#include "mcts/stoppers/visit_trend.h"

#include <algorithm>

namespace tyxlab {

void VisitTrend::Update(int64_t time, const std::vector<uint32_t>& visits) {
  const std::lock_guard lock(mutex_);
  if (time <= last_.time) return;
  last_.time = time;
  last_.visits = visits;
  if (first_.visits.empty()) first_ = middle_ = last_;
  if (middle_.time + params_.period_ms >= time) {
    first_ = middle_;
    middle_ = last_;
  }
}

bool VisitTrend::CanBestMoveBeOvertaken(int64_t by_time) const {
  const std::lock_guard lock(mutex_);
  if (first_.time >= last_.time || last_.time >= by_time) return false;
  if (last_.visits.empty() || last_.visits.size() != first_.visits.size()) return false;

  // Going from 100 visits at 1000 ms to 300 at 2000 ms is a rate of 0.2, so with an optimism of 1
  // the forecast for 3000 ms is 500.
  const auto forecast = [&](size_t edge, float optimism) {
    // The signed 64-bit subtraction lets a count that fell give a negative gain instead of
    // wrapping around.
    const float gain = int64_t{last_.visits[edge]} - first_.visits[edge];
    const float rate = gain / (last_.time - first_.time);
    return last_.visits[edge] + optimism * rate * (by_time - last_.time);
  };
  const size_t best =
      std::max_element(last_.visits.begin(), last_.visits.end()) - last_.visits.begin();
  const float best_forecast = forecast(best, params_.bestmove_optimism);
  for (size_t edge = 0; edge < last_.visits.size(); ++edge) {
    if (edge != best && forecast(edge, params_.overtaker_optimism) > best_forecast) return true;
  }
  return false;
}

}  // namespace tyxlab
