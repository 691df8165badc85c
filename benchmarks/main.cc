// The entry of the micro-benchmarks; --benchmark_filter=<regex> picks some of them.

#include <benchmark/benchmark.h>

#include "chess/attacks.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tyxlab::SetUpMagicBitboards();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
