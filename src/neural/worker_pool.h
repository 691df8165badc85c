// For the backends that compute on threads of their own: a caller queues its computation and sleeps
// until the workers report it done. What goes wrong on a worker is thrown in the caller.

#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "neural/network.h"
#include "utils/exception.h"
#include "utils/mutex.h"

namespace tyxlab {

// The message of what a worker caught. Each waiting caller makes an exception of its own from it,
// so that no exception object is shared between threads.
using WorkerError = std::optional<std::string>;

template <typename Work>
WorkerError CatchError(Work work) {
  try {
    work();
    return std::nullopt;
  } catch (const std::exception& error) {
    return error.what();
  }
}

template <typename Computation>
class WorkerPool;

// A computation that only collects its samples, for workers to move into those of a sub-backend.
class QueuedComputation : public NetworkComputation {
 public:
  void AddInput(InputPlanes&& input) override { planes_.push_back(std::move(input)); }
  int GetBatchSize() const override { return static_cast<int>(planes_.size()); }

  // Called once for each time the computation was queued. It may be gone when this returns.
  void FinishPart(const WorkerError& error) {
    const std::lock_guard lock(mutex_);
    if (!error_) error_ = error;
    if (--pending_parts_ == 0) cv_.notify_one();
  }

 protected:
  // Queues the computation once for each part, and waits for them all. Throws if any failed.
  template <typename Computation>
  void ComputeOn(WorkerPool<Computation>& workers, int parts) {
    std::unique_lock lock(mutex_);
    pending_parts_ = parts;
    for (int part = 0; part < parts; ++part) workers.Push(static_cast<Computation*>(this));
    cv_.wait(lock, [this] { return pending_parts_ == 0; });
    if (error_) throw Exception(*error_);
  }

  // Workers that move different samples need no lock.
  void MoveSamples(int begin, int end, NetworkComputation& target) {
    for (int sample = begin; sample < end; ++sample) target.AddInput(std::move(planes_[sample]));
  }

 private:
  std::vector<InputPlanes> planes_;

  Mutex mutex_;
  std::condition_variable cv_;
  // Guarded by mutex_, which is taken before the pool's.
  int pending_parts_ = 0;
  WorkerError error_;
};

// Worker threads, and the queue of computations that they serve in order of arrival.
template <typename Computation>
class WorkerPool {
 public:
  // Lets the workers finish what they have taken. The callers of the rest get an error, since
  // their results will never be there.
  ~WorkerPool() {
    {
      const std::lock_guard lock(mutex_);
      abort_ = true;
    }
    cv_.notify_all();
    while (!threads_.empty()) threads_.pop_back();
    for (Computation* computation : queue_) {
      computation->FinishPart("The backend was destroyed before the computation was done.");
    }
  }

  // Each thread runs `worker`, which must return when it is given no more work.
  void StartWorkers(int count, const std::function<void()>& worker) {
    for (int i = 0; i < count; ++i) threads_.emplace_back(worker);
  }

  int GetWorkerCount() const { return static_cast<int>(threads_.size()); }

  void RequireWorkers(const std::string& backend) const {
    if (threads_.empty()) throw Exception("Backend " + backend + " needs at least one thread.");
  }

  void Push(Computation* computation) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(computation);
    cv_.notify_one();
  }

  // Waits for a computation. Returns null when the pool shuts down.
  Computation* TakeOne() {
    std::unique_lock lock(mutex_);
    return WaitForWork(lock) ? PopFront() : nullptr;
  }

  // Waits for a computation, which may have any size, and takes those behind it while all fit into
  // `max_samples`. Returns none when the pool shuts down.
  std::vector<Computation*> TakeBatch(int max_samples) {
    std::vector<Computation*> taken;
    std::unique_lock lock(mutex_);
    if (!WaitForWork(lock)) return taken;
    for (int samples = 0; !queue_.empty();) {
      const int samples_with_next = samples + queue_.front()->GetBatchSize();
      if (samples > 0 && samples_with_next > max_samples) break;
      samples = samples_with_next;
      taken.push_back(PopFront());
    }
    return taken;
  }

 private:
  bool WaitForWork(std::unique_lock<Mutex>& lock) {
    cv_.wait(lock, [this] { return abort_ || !queue_.empty(); });
    return !abort_;
  }

  Computation* PopFront() {
    Computation* front = queue_.front();
    queue_.pop_front();
    return front;
  }

  Mutex mutex_;
  std::condition_variable cv_;
  // Guarded by mutex_.
  std::deque<Computation*> queue_;
  bool abort_ = false;

  // Changes only while the backend is built or destroyed.
  std::vector<std::jthread> threads_;
};

}  // namespace tyxlab
