// The "recordreplay" backend writes down the values that callers read from its sub-backends, or
// answers from such a recording without evaluating anything. A recording does not say which getter
// gave a value, so a replay relies on the caller reading in the same order.

#include "neural/composite.h"
#include "neural/record_file.h"
#include "utils/exception.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

class RecordComputation : public NetworkComputation {
 public:
  RecordComputation(std::unique_ptr<NetworkComputation> inner, std::string record_file)
      : inner_(std::move(inner)), record_file_(std::move(record_file)) {}

  ~RecordComputation() override {
    if (record_file_.empty() || records_.empty()) return;
    if (!AppendRecords(record_file_, records_)) {
      LOG_STDERR << "Cannot append to record file " << record_file_;
    }
  }

  void AddInput(InputPlanes&& input) override {
    records_.push_back({.hash = RecordHash(input)});
    q_reads_.push_back(0);
    inner_->AddInput(std::move(input));
  }

  void ComputeBlocking() override { inner_->ComputeBlocking(); }
  int GetBatchSize() const override { return inner_->GetBatchSize(); }

  float GetQVal(int sample) const override {
    ++q_reads_[sample];
    return Record(sample, inner_->GetQVal(sample));
  }
  float GetDVal(int sample) const override { return Record(sample, inner_->GetDVal(sample)); }
  float GetMVal(int sample) const override { return Record(sample, inner_->GetMVal(sample)); }
  float GetPVal(int sample, int policy_index) const override {
    return Record(sample, inner_->GetPVal(sample, policy_index));
  }

 private:
  // A second read of Q starts a second pass over the same values, which is not recorded.
  float Record(int sample, float value) const {
    if (q_reads_[sample] <= 1) records_[sample].values.push_back(value);
    return value;
  }

  const std::unique_ptr<NetworkComputation> inner_;
  const std::string record_file_;
  // One of each for every sample, so threads that read different samples share nothing.
  mutable std::vector<SampleRecord> records_;
  mutable std::vector<int> q_reads_;
};

class ReplayComputation : public NetworkComputation {
 public:
  explicit ReplayComputation(const ReplayTable& table) : table_(table) {}

  void AddInput(InputPlanes&& input) override {
    Sample& sample = samples_.emplace_back();
    if (const auto found = table_.find(RecordHash(input)); found != table_.end()) {
      sample.values = found->second;
    }
  }

  void ComputeBlocking() override {}
  int GetBatchSize() const override { return static_cast<int>(samples_.size()); }

  float GetQVal(int sample) const override { return Replay(sample); }
  float GetDVal(int sample) const override { return Replay(sample); }
  float GetMVal(int sample) const override { return Replay(sample); }
  float GetPVal(int sample, int /*policy_index*/) const override { return Replay(sample); }

 private:
  // Q, D and M.
  static constexpr size_t kValuesBeforePolicy = 3;

  struct Sample {
    std::span<const float> values;
    size_t reads = 0;
  };

  // Hands out the recorded values twice, then the policy a third time, and from then on zeros.
  float Replay(int sample) const {
    auto& [values, reads] = samples_[sample];
    const size_t two_passes = 2 * values.size();
    const size_t index =
        reads < two_passes ? reads % values.size() : reads - two_passes + kValuesBeforePolicy;
    if (index >= values.size()) return 0.0f;
    ++reads;
    return values[index];
  }

  const ReplayTable& table_;
  mutable std::vector<Sample> samples_;
};

class RecordReplayNetwork final : public CompositeNetwork {
 public:
  RecordReplayNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options) {
    // A replay needs them too, for their capabilities.
    AddBackends(weights, options);
    const std::string replay_file = options.GetOrDefault<std::string>("replay_file", "");
    record_file_ = options.GetOrDefault<std::string>("record_file", "");
    if (!replay_file.empty()) {
      replay_table_ = LoadReplayTable(replay_file);
    } else if (!record_file_.empty() && !AppendRecords(record_file_, {})) {
      throw Exception("Cannot open record file " + record_file_);
    }
  }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    if (replay_table_) return std::make_unique<ReplayComputation>(*replay_table_);
    return std::make_unique<RecordComputation>(PickBackend().NewComputation(), record_file_);
  }

 private:
  std::string record_file_;
  // Absent while recording.
  std::optional<ReplayTable> replay_table_;
};

const NetworkFactory::Register kRegistration(kRecordReplayBackend, MakeNetwork<RecordReplayNetwork>,
                                             -999);

}  // namespace
}  // namespace tyxlab
