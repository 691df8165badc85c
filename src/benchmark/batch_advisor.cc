#include "benchmark/batch_advisor.h"

#include <cmath>
#include <iomanip>

#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr std::chrono::seconds kInterimDelay{10};

// The relative gain in speed that each relative gain in batch size must bring. The curve is fitted:
// it falls from 19% for a tiny tree to 2% for a huge one.
float RequiredGain(double throughput, int seconds_per_move) {
  const float scale = std::pow(throughput, 1.085);
  return std::exp(scale * -4.1695e-06 * seconds_per_move) * 0.16947 + 0.02;
}

}  // namespace

bool BatchAdvisor::Advice::IsImprovedBy(int new_batch_size, double new_throughput) const {
  const float required = RequiredGain((new_throughput + throughput) * 0.5, seconds_per_move);
  return batch_size * (new_throughput - throughput) >
         (new_batch_size - batch_size) * required * throughput;
}

void BatchAdvisor::AddMeasurement(int batch_size, double throughput,
                                  std::chrono::steady_clock::time_point now) {
  // The advice for a time control changes only together with that for every longer one.
  for (auto advice = advice_.rbegin(); advice != advice_.rend(); ++advice) {
    if (!advice->IsImprovedBy(batch_size, throughput)) break;
    advice->batch_size = batch_size;
    advice->throughput = throughput;
    if (!changed_at_) changed_at_ = now;
  }
  if (changed_at_ && now - *changed_at_ > kInterimDelay) {
    Clippy("Recommended minibatch-size for this net (so far):");
    changed_at_.reset();
  }
}

void BatchAdvisor::ShowFinalAdvice() const { Clippy("Recommended minibatch-size for this net:"); }

void BatchAdvisor::Clippy(const std::string& title) const {
  const std::string border(title.size() + 2, '_');
  const auto bubble = [&title](std::string text) {
    text.resize(title.size() + 1, ' ');
    return text + "|\n";
  };
  const auto row = [&bubble](const Advice& advice) {
    return bubble(StrCat("      ", advice.label, std::setw(4), advice.batch_size));
  };

  out_ << R"(  __)" << '\n';
  out_ << R"( /  \)" << '\n';
  out_ << R"( |  |    )" << border << '\n';
  out_ << R"( +  +   | )" << bubble("");
  out_ << R"((@)(@) _| )" << bubble(title);
  out_ << R"( |  |  \  )" << row(advice_[0]);
  out_ << R"( || |/  | )" << row(advice_[1]);
  out_ << R"( || ||  | )" << row(advice_[2]);
  out_ << R"( |\_/|  |)" << border << "|\n";
  out_ << R"( \___/)" << std::endl;
}

}  // namespace tyxlab
