// The "demux" backend cuts a batch into one part for each worker thread, and the workers compute
// the parts side by side on the sub-backends.

#include <algorithm>
#include <atomic>

#include "neural/composite.h"
#include "neural/worker_pool.h"

namespace tyxlab {
namespace {

int DivideRoundingUp(int dividend, int divisor) { return (dividend + divisor - 1) / divisor; }

class DemuxingComputation final : public QueuedComputation {
 public:
  DemuxingComputation(WorkerPool<DemuxingComputation>& workers, int minimum_split_size)
      : workers_(workers), minimum_split_size_(minimum_split_size) {}

  void ComputeBlocking() override {
    const int samples = GetBatchSize();
    if (samples == 0) return;
    part_size_ = std::max(DivideRoundingUp(samples, workers_.GetWorkerCount()),
                          std::min(samples, minimum_split_size_));
    const int parts = DivideRoundingUp(samples, part_size_);
    children_.resize(parts);
    ComputeOn(workers_, parts);
  }

  // Runs on a worker, once for each time the computation was queued.
  void ComputeNextPart(Network& backend) {
    const int part = next_part_++;
    children_[part] = backend.NewComputation();
    MoveSamples(part * part_size_, std::min((part + 1) * part_size_, GetBatchSize()),
                *children_[part]);
    children_[part]->ComputeBlocking();
  }

  float GetQVal(int sample) const override { return Child(sample).GetQVal(sample % part_size_); }
  float GetDVal(int sample) const override { return Child(sample).GetDVal(sample % part_size_); }
  float GetMVal(int sample) const override { return Child(sample).GetMVal(sample % part_size_); }
  float GetPVal(int sample, int policy_index) const override {
    return Child(sample).GetPVal(sample % part_size_, policy_index);
  }

 private:
  const NetworkComputation& Child(int sample) const { return *children_[sample / part_size_]; }

  WorkerPool<DemuxingComputation>& workers_;
  const int minimum_split_size_;
  int part_size_ = 0;
  std::atomic<int> next_part_ = 0;
  // One for each part. It belongs to the worker that drew the part until that is finished.
  std::vector<std::unique_ptr<NetworkComputation>> children_;
};

class DemuxingNetwork final : public CompositeNetwork {
 public:
  DemuxingNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options)
      : minimum_split_size_(options.GetOrDefault<int>("minimum-split-size", 0)) {
    AddBackends(weights, options);
    workers_.RequireWorkers(kDemuxBackend);
  }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<DemuxingComputation>(workers_, minimum_split_size_);
  }

 private:
  Network& AddBackend(const std::string& name, const std::optional<pbtyxlab::Net>& weights,
                      const OptionsDict& options) override {
    Network& backend = CompositeNetwork::AddBackend(name, weights, options);
    workers_.StartWorkers(options.GetOrDefault<int>("threads", 1), [this] { Work(); });
    return backend;
  }

  // A worker serves every sub-backend, not just the one that it was started for.
  void Work() {
    while (DemuxingComputation* computation = workers_.TakeOne()) {
      computation->FinishPart(CatchError([&] { computation->ComputeNextPart(PickBackend()); }));
    }
  }

  const int minimum_split_size_;
  WorkerPool<DemuxingComputation> workers_;
};

const NetworkFactory::Register kRegistration(kDemuxBackend, MakeNetwork<DemuxingNetwork>, -1001);

}  // namespace
}  // namespace tyxlab
