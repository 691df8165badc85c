// Recommends a batch size for three time controls from measured throughputs. A larger batch is
// faster but searches less selectively, which matters most in a small tree. So the fewer nodes a
// move gets, the more speed a larger batch must gain to be recommended.

#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace tyxlab {

class BatchAdvisor {
 public:
  explicit BatchAdvisor(std::ostream* out) : out_(*out) {}

  // Batch sizes come in ascending order. Shows the advice so far when it changed a while ago.
  void AddMeasurement(int batch_size, double throughput, std::chrono::steady_clock::time_point now);
  void ShowFinalAdvice() const;

 private:
  struct Advice {
    bool IsImprovedBy(int new_batch_size, double new_throughput) const;

    const char* label;
    int seconds_per_move;
    int batch_size = 1;
    float throughput = 0.0f;
  };

  // Draws the advice in the speech bubble of a paper clip.
  void Clippy(const std::string& title) const;

  std::ostream& out_;
  std::array<Advice, 3> advice_ = {{{"1s/move   (Bullet):     ", 1},
                                    {"15s/move  (Rapid):      ", 15},
                                    {"3min/move (Tournament): ", 180}}};
  // The time of the oldest change that has not been shown.
  std::optional<std::chrono::steady_clock::time_point> changed_at_;
};

}  // namespace tyxlab
