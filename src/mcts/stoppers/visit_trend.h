// Watches how fast each root move gains visits, to tell whether the leader could still be caught.
// A move's rate is measured between the first and the last of three snapshots; the middle one is
// what the first becomes when the window moves on.

#pragma once

#include <cstdint>
#include <vector>

#include "utils/mutex.h"

namespace tyxlab {

// Thread-safe. Times are in milliseconds since the start of the move.
class VisitTrend {
 public:
  struct Params {
    int64_t period_ms = 0;
    // The weights of the leader's rate and of every other move's rate in the forecast.
    float bestmove_optimism = 0.0f;
    float overtaker_optimism = 0.0f;
  };

  explicit VisitTrend(const Params& params) : params_(params) {}

  void Update(int64_t time, const std::vector<uint32_t>& visits);

  // False as long as there are no two snapshots to compare.
  bool CanBestMoveBeOvertaken(int64_t by_time) const;

 private:
  struct Snapshot {
    int64_t time = 0;
    std::vector<uint32_t> visits;
  };

  const Params params_;

  mutable Mutex mutex_;
  Snapshot first_;
  Snapshot middle_;
  Snapshot last_;
};

}  // namespace tyxlab
