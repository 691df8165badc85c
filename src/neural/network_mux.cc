// The "multiplexing" backend merges the small batches of many callers into larger ones. Each worker
// thread is bound to one sub-backend and computes whatever has queued up while it was busy.

#include "neural/composite.h"
#include "neural/worker_pool.h"

namespace tyxlab {
namespace {

class MuxingComputation final : public QueuedComputation {
 public:
  explicit MuxingComputation(WorkerPool<MuxingComputation>& workers) : workers_(workers) {}

  void ComputeBlocking() override { ComputeOn(workers_, /*parts=*/1); }

  // Runs on the worker that took the computation.
  void MergeInto(std::shared_ptr<NetworkComputation> parent) {
    parent_ = std::move(parent);
    index_in_parent_ = parent_->GetBatchSize();
    MoveSamples(0, GetBatchSize(), *parent_);
  }

  float GetQVal(int sample) const override { return parent_->GetQVal(index_in_parent_ + sample); }
  float GetDVal(int sample) const override { return parent_->GetDVal(index_in_parent_ + sample); }
  float GetMVal(int sample) const override { return parent_->GetMVal(index_in_parent_ + sample); }
  float GetPVal(int sample, int policy_index) const override {
    return parent_->GetPVal(index_in_parent_ + sample, policy_index);
  }

 private:
  WorkerPool<MuxingComputation>& workers_;
  // Shared with the other computations merged into it, whose threads read it at the same time.
  std::shared_ptr<NetworkComputation> parent_;
  int index_in_parent_ = 0;
};

class MuxingNetwork final : public CompositeNetwork {
 public:
  MuxingNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options) {
    AddBackends(weights, options);
    workers_.RequireWorkers(kMultiplexingBackend);
  }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<MuxingComputation>(workers_);
  }

 private:
  Network& AddBackend(const std::string& name, const std::optional<pbtyxlab::Net>& weights,
                      const OptionsDict& options) override {
    const int threads = options.GetOrDefault<int>("threads", 1);
    const int max_batch = options.GetOrDefault<int>("max_batch", 256);
    Network& backend = CompositeNetwork::AddBackend(name, weights, options);
    workers_.StartWorkers(threads, [this, &backend, max_batch] { Work(backend, max_batch); });
    return backend;
  }

  void Work(Network& backend, int max_batch) {
    while (true) {
      // It is made ahead, so that no caller has to wait for it.
      std::shared_ptr<NetworkComputation> parent;
      WorkerError error = CatchError([&] { parent = backend.NewComputation(); });

      const std::vector<MuxingComputation*> children = workers_.TakeBatch(max_batch);
      if (children.empty()) return;
      if (!error) {
        error = CatchError([&] {
          for (MuxingComputation* child : children) child->MergeInto(parent);
          parent->ComputeBlocking();
        });
      }
      // The parent then goes with the last child, and not at some later time on this thread.
      parent.reset();
      for (MuxingComputation* child : children) child->FinishPart(error);
    }
  }

  WorkerPool<MuxingComputation> workers_;
};

const NetworkFactory::Register kRegistration(kMultiplexingBackend, MakeNetwork<MuxingNetwork>,
                                             -1000);

}  // namespace
}  // namespace tyxlab
