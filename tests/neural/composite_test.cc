// What the composite backends share, and how roundrobin, demux and multiplexing deal work out.

#include <gmock/gmock.h>

#include "neural/spy_backend.h"
#include "neural/worker_pool.h"
#include "support/matchers.h"
#include "support/threads.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAreArray;

// The tests below cross these names with their own cases, so a case has to hold for all four.
constexpr const char* kComposites[] = {"roundrobin", "demux", "multiplexing", "recordreplay"};

TEST(Composite, RefusesWhatCannotBeBuilt) {
  // Children inherit the options of their parent, and a child without a backend option uses its
  // name as one. A composite named as the backend would therefore be inherited by its own children
  // without end.
  const std::pair<std::string, std::string> kCases[] = {
      {"a(backend=spy),nothing()", "Unknown backend: nothing"},
      {"backend=spy,b(input_mode=3),a()", "Incompatible input formats, 1 vs 3"},
      {"backend=roundrobin", "would contain itself"},
      {"backend=recordreplay", "would contain itself"},
      {"a(backend=demux)", "would contain itself"},
      {"backend=multiplexing,a(b())", "would contain itself"},
  };
  for (const char* composite : kComposites) {
    for (const auto& test : kCases) {
      EXPECT_THAT([&] { LoadBackend(composite, test.first); }, Raises(HasSubstr(test.second)))
          << composite << ' ' << test.first;
    }
  }
  for (const char* composite : {"demux", "multiplexing"}) {
    // The spy inherits 0 threads and the random backend asks for -1, so no worker would ever run.
    EXPECT_THAT([&] { LoadBackend(composite, "threads=0,spy(),random(threads=-1)"); },
                Raises(HasSubstr("needs at least one thread")));
  }
}

TEST(Composite, HasTheCapabilitiesOfItsFirstBackend) {
  for (const char* composite : kComposites) {
    // First means first by name and not as written: a is listed after b, yet its moves_left
    // counts.
    const auto network = LoadBackend(composite, "backend=spy,input_mode=4,b(),a(moves_left=1)");
    EXPECT_EQ(network->GetCapabilities().input_format, 4) << composite;
    EXPECT_EQ(network->GetCapabilities().moves_left, 1) << composite;
  }
}

TEST(Composite, GivesEachOfManyCallersItsOwnResults) {
  const std::pair<const char*, const char*> kCases[] = {
      {"roundrobin", "backend=spy,a(),b()"},
      {"demux", "backend=spy,threads=2,a(),b()"},
      {"multiplexing", "backend=spy,max_batch=10,a(),b(threads=2)"},
      {"multiplexing", "demux(recordreplay(spy()),spy())"},
  };
  const auto plain = LoadBackend("spy");
  for (const auto& [composite, options] : kCases) {
    const auto network = LoadBackend(composite, options);
    RunOnThreads(6, [&](int thread) {
      for (int round = 0; round < 40; ++round) {
        // Sizes run from 0 to 12, so empty batches take part, as do batches above the max_batch of
        // 10.
        const int size = (thread + round) % 13;
        // Each thread numbers its samples within its own hundred, so results handed to the wrong
        // caller would differ.
        const int first = 100 * thread + round;
        ASSERT_EQ(ReadResults(*ComputeBatch(*network, size, first)),
                  ReadResults(*ComputeBatch(*plain, size, first)));
      }
    });
  }
}

TEST(Composite, RaisesAWorkersErrorInEveryCallerAndServesOn) {
  for (const char* composite : {"demux", "multiplexing"}) {
    for (const std::string stage : {"create", "add", "compute"}) {
      const auto network = LoadBackend(composite, "backend=spy,threads=2,fail=" + stage);
      RunOnThreads(4, [&](int) {
        // Repeating the call shows that a worker outlives the error it has raised; a dead one
        // could not answer the later rounds.
        for (int round = 0; round < 5; ++round) {
          EXPECT_THAT([&] { ComputeBatch(*network, 3); }, Raises("spy failed"));
        }
      });
    }
  }
  // The two samples go to a and b, one each. The failure of a must reach the caller although b
  // succeeds.
  const auto half_broken = LoadBackend("demux", "backend=spy,a(fail=compute),b()");
  EXPECT_THAT([&] { ComputeBatch(*half_broken, 2); }, Raises("spy failed"));
}

TEST(RoundRobin, TakesItsBackendsInTurn) {
  const auto network = LoadBackend("roundrobin", "backend=spy,c(id=2),a(id=0),b(id=1)");
  TakeSpiedBatches();
  for (int size = 1; size <= 4; ++size) ComputeBatch(*network, size);
  // The backends are taken in order of name, starting with the second: b, c, a and then b again.
  EXPECT_THAT(TakeSpiedBatches(),
              ElementsAre(SpiedBatch{1, 1}, SpiedBatch{2, 2}, SpiedBatch{0, 3}, SpiedBatch{1, 4}));
}

TEST(Demux, CutsABatchIntoAPartForEachThread) {
  const struct {
    std::string options;
    int samples;
    std::vector<SpiedBatch> parts;
  } kCases[] = {
      {"threads=4", 10, {{0, 3}, {0, 3}, {0, 3}, {0, 1}}},
      {"threads=4", 3, {{0, 1}, {0, 1}, {0, 1}}},
      {"threads=4", 0, {}},
      {"threads=4,minimum-split-size=8", 10, {{0, 8}, {0, 2}}},
      {"threads=4,minimum-split-size=2147483647", 10, {{0, 10}}},
      {"a(id=1),b(id=2)", 10, {{1, 5}, {2, 5}}},
      {"a(id=1,threads=2),b(id=2,threads=0)", 10, {{1, 5}, {2, 5}}},
  };
  TakeSpiedBatches();
  for (const auto& [options, samples, parts] : kCases) {
    ComputeBatch(*LoadBackend("demux", "backend=spy," + options), samples);
    // The parts run on different threads, so the order in which they are logged is not fixed.
    EXPECT_THAT(TakeSpiedBatches(), UnorderedElementsAreArray(parts)) << options;
  }
}

// Provides the two methods that the pool is used with here. An error that is still empty means
// FinishPart was not called, which differs from "no error", a part finished without failure.
struct FakeComputation {
  int GetBatchSize() const { return size; }
  void FinishPart(const WorkerError& failure) { error = failure.value_or("no error"); }

  int size;
  std::optional<std::string> error = {};
};

TEST(WorkerPool, MergesInOrderWhileTheBatchFitsAndFailsTheRest) {
  FakeComputation queued[] = {{100}, {100}, {100}, {10}, {300}, {0}, {300}, {255}, {1}, {1}};
  {
    WorkerPool<FakeComputation> pool;
    for (FakeComputation& computation : queued) pool.Push(&computation);
    // The limit is 256. 100 + 100 fits and a third 100 would not; 255 + 1 fits exactly. A
    // computation of 300 is still taken when the samples before it add up to 0, so an oversized
    // one cannot block the queue.
    const std::vector<int> kBatches[] = {{100, 100}, {100, 10}, {300}, {0, 300}, {255, 1}};
    for (const std::vector<int>& expected : kBatches) {
      std::vector<int> sizes;
      for (const FakeComputation* taken : pool.TakeBatch(256)) sizes.push_back(taken->size);
      EXPECT_EQ(sizes, expected);
    }
  }
  // This computation was taken, so finishing it is up to the taker. The next one was still queued
  // when the pool was destroyed at the end of the block, and the pool failed it.
  EXPECT_EQ(queued[8].error, std::nullopt);
  EXPECT_THAT(queued[9].error, testing::Optional(HasSubstr("destroyed")));
}

}  // namespace
}  // namespace tyxlab
