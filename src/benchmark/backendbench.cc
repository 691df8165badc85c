/*
 * Measures how many positions a second a backend evaluates as the batch grows. RunBackendBenchmark
 * registers the options and hands MeasureBackend to the shared benchmark runner. MeasureBackend
 * loads one network and steps through the batch sizes, and for each size MeasureBatchSize times a
 * series of ComputeBatch calls and prints a line. Its throughput also goes to the advisor if
 * advice was asked for. Every batch repeats the same position, so the sizes differ only in the
 * amount of work.
 */
#include "benchmark/backendbench.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "benchmark/batch_advisor.h"
#include "benchmark/run_mode.h"
#include "chess/position.h"
#include "mcts/common_options.h"
#include "neural/encoder.h"
#include "neural/factory.h"

namespace tyxlab {
namespace {

using Clock = std::chrono::steady_clock;

// This many batches are run for each size, not in total.
constexpr IntOptionId kBatchesId{{"batches", "", "Number of batches to run as a benchmark."},
                                 {.min = 1, .max = kLargestCount, .initial = 100}};

constexpr IntOptionId kStartBatchSizeId{
    {"start-batch-size", "", "Start benchmark from this batch size."},
    {.min = 1, .max = 1024, .initial = 1}};

constexpr IntOptionId kMaxBatchSizeId{{"max-batch-size", "", "Maximum batch size to benchmark."},
                                      {.min = 1, .max = 1024, .initial = 256}};

// The sizes count up from the start, not in multiples of the step. A start of 1 with a step of 32
// gives 1, 33, 65 and so on to 225, as 257 would pass the default maximum of 256.
constexpr IntOptionId kBatchStepId{{"batch-step", "", "Step of batch size in benchmark."},
                                   {.min = 1, .max = 256, .initial = 1}};

constexpr StringOptionId kFenId{{"fen", "", "Benchmark initial position FEN."},
                                ChessBoard::kStartposFen};

constexpr BoolOptionId kClippyId{{"clippy", "", "Enable helpful assistant."}, false};

// Encodes the position anew for each place in the batch, so the measured time includes encoding.
// The result is ready on return and belongs to the caller.
std::unique_ptr<NetworkComputation> ComputeBatch(Network* network, const PositionHistory& history,
                                                 int batch_size) {
  const InputFormat format = network->GetCapabilities().input_format;
  std::unique_ptr<NetworkComputation> computation = network->NewComputation();
  for (int i = 0; i < batch_size; ++i) {
    computation->AddInput(
        EncodePositionForNN(format, history, kMoveHistory, FillEmptyHistory::ALWAYS, nullptr));
  }
  computation->ComputeBlocking();
  return computation;
}

// Prints one line of the report, and returns the positions evaluated a second.
double MeasureBatchSize(Network* network, const PositionHistory& history, int batch_size,
                        int batches) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < batches; ++i) ComputeBatch(network, history, batch_size);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  // The cast comes first so that the product cannot overflow an int. For example, 100 batches of
  // 32 in 2 seconds make 1600 positions a second, at 20 ms a batch.
  const double throughput = static_cast<double>(batches) * batch_size / seconds;
  std::cout << "Benchmark batch size " << batch_size << " with inference average time "
            << seconds / batches * 1000 << "ms - throughput " << throughput << " nps." << std::endl;
  return throughput;
}

void MeasureBackend(const OptionsDict& options) {
  const std::unique_ptr<Network> network = NetworkFactory::LoadNetwork(options);
  const PositionHistory history(Position::FromFen(options.Get(kFenId)));
  // Evaluates one position before any timing, so that work the backend puts off until its first
  // use does not count against the first size. Being declared after the network, the computation
  // is destroyed before it.
  const std::unique_ptr<NetworkComputation> warm_up = ComputeBatch(network.get(), history, 1);

  const bool advise = options.Get(kClippyId);
  BatchAdvisor advisor(&std::cout);
  // The maximum itself is included. If it is below the start, nothing is measured.
  for (int size = options.Get(kStartBatchSizeId); size <= options.Get(kMaxBatchSizeId);
       size += options.Get(kBatchStepId)) {
    const double throughput =
        MeasureBatchSize(network.get(), history, size, options.Get(kBatchesId));
    if (advise) advisor.AddMeasurement(size, throughput, Clock::now());
  }
  if (advise) advisor.ShowFinalAdvice();
}

}  // namespace

// An option that MeasureBackend reads has to be added here first.
int RunBackendBenchmark() {
  OptionsParser parser;
  NetworkFactory::PopulateOptions(&parser);
  // Accepted, so that both benchmarks take the same flags, but not read.
  parser.Add(kThreadsOptionId) = 1;
  parser.Add(kBatchesId);
  parser.Add(kStartBatchSizeId);
  parser.Add(kMaxBatchSizeId);
  parser.Add(kBatchStepId);
  parser.Add(kFenId);
  parser.Add(kClippyId);
  return RunBenchmarkMode(&parser, MeasureBackend);
}

}  // namespace tyxlab
