/*
 * Searches each chosen position up to a time or node limit and prints the progress, the best moves
 * and the overall speed. RunBenchmark() registers the options and hands MeasureSearch() to the
 * shared frame, which calls it with the parsed values. MeasureSearch() checks the limits, loads
 * the network into one Benchmark and feeds it the positions in turn. The network and the totals
 * last for the whole run, while the stoppers are made anew for each search.
 */
#include "benchmark/search_benchmark.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/positions.h"
#include "benchmark/run_mode.h"
#include "benchmark/totals.h"
#include "chess/callbacks.h"
#include "mcts/common_options.h"
#include "mcts/params.h"
#include "mcts/search.h"
#include "mcts/stoppers/stoppers.h"
#include "neural/cache.h"
#include "neural/factory.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

constexpr int kDefaultCacheSize = 200'000;

// kNoLimit leaves out the node stopper. It is the default here, so without flags MakeStopper()
// sets a time limit only.
constexpr IntOptionId kNodesId{{"nodes", "", "Number of nodes to run as a benchmark."},
                               {.min = kNoLimit, .max = kLargestCount, .initial = kNoLimit}};

constexpr IntOptionId kMovetimeId{{"movetime", "", "Benchmark time allocation, in milliseconds."},
                                  {.min = kNoLimit, .max = kLargestCount, .initial = 10'000}};

constexpr StringOptionId kFenId{{"fen", "", "Benchmark position FEN."}, ""};

// The maximum keeps ChoosePositions() from reading past the end of the built-in list.
constexpr IntOptionId kNumPositionsId{
    {"num-positions", "", "The number of benchmark positions to test."},
    {.min = 1, .max = kBenchmarkPositions.size(), .initial = kBenchmarkPositions.size()}};

class Benchmark {
 public:
  explicit Benchmark(const OptionsDict& options)
      : options_(options), network_(NetworkFactory::LoadNetwork(options)) {}

  // Adds the search's time and playouts to the totals.
  void SearchPosition(const std::string& fen);
  void PrintTotals() const { totals_.Print(&std::cout); }

 private:
  // The search calls these from its threads, one at a time.
  static void OnBestMove(const BestMoveInfo& info);
  static void OnInfo(const std::vector<ThinkingInfo>& infos);

  std::unique_ptr<SearchStopper> MakeStopper() const;

  // Only a reference, so the options must outlive this object.
  const OptionsDict& options_;
  const std::unique_ptr<Network> network_;
  BenchmarkTotals totals_;
};

void Benchmark::OnBestMove(const BestMoveInfo& info) {
  std::cout << "bestmove " << info.bestmove.as_string() << std::endl;
}

void Benchmark::OnInfo(const std::vector<ThinkingInfo>& infos) {
  if (infos.empty()) return;
  const ThinkingInfo& info = infos.front();
  std::cout << "Benchmark time " << info.time << " ms, " << info.nodes << " nodes, " << info.nps
            << " nps";
  if (!info.pv.empty()) std::cout << ", move " << info.pv.front().as_string();
  std::cout << std::endl;
}

// MeasureSearch() has refused to run without a limit, so the chain gets at least one stopper, and
// two when both limits are set.
std::unique_ptr<SearchStopper> Benchmark::MakeStopper() const {
  auto chain = std::make_unique<ChainedSearchStopper>();
  if (const int movetime = options_.Get(kMovetimeId); movetime != kNoLimit) {
    chain->AddStopper(std::make_unique<TimeLimitStopper>(movetime));
  }
  if (const int nodes = options_.Get(kNodesId); nodes != kNoLimit) {
    chain->AddStopper(std::make_unique<VisitsStopper>(nodes, /*populate_hints=*/false));
  }
  return chain;
}

void Benchmark::SearchPosition(const std::string& fen) {
  // The search is given the cache and the tree, so they are declared before it and thus destroyed
  // after it.
  NNCache cache(options_.Get(kNNCacheSizeId));
  NodeTree tree;
  tree.ResetToPosition(fen, {});

  // The clock starts once the cache and the tree exist, so their setup is not timed; creating the
  // search and its threads is.
  const auto start = std::chrono::steady_clock::now();
  Search search(tree, network_.get(), std::make_unique<CallbackUciResponder>(OnBestMove, OnInfo),
                /*searchmoves=*/{}, start, MakeStopper(), /*infinite=*/false, options_, &cache,
                /*tablebase=*/nullptr);
  search.StartThreads(options_.Get(kThreadsOptionId));
  // Without the wait, the time and the playouts below would be taken from a search still running.
  search.Wait();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  totals_.AddSearch(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed),
                    search.GetTotalPlayouts());
}

// A given FEN replaces the list, and --num-positions then has no effect. Otherwise that many
// positions are taken from the start of the list.
std::vector<std::string> ChoosePositions(const OptionsDict& options) {
  if (const std::string fen = options.Get(kFenId); !fen.empty()) return {fen};
  return {kBenchmarkPositions.begin(), kBenchmarkPositions.begin() + options.Get(kNumPositionsId)};
}

void MeasureSearch(const OptionsDict& options) {
  // This check comes before the Benchmark is built, so missing limits are reported without loading
  // a network first.
  if (options.Get(kNodesId) == kNoLimit && options.Get(kMovetimeId) == kNoLimit) {
    throw Exception("The benchmark needs a limit: --nodes and --movetime cannot both be -1.");
  }
  Benchmark benchmark(options);
  const std::vector<std::string> positions = ChoosePositions(options);
  for (size_t i = 0; i < positions.size(); ++i) {
    std::cout << "\nPosition: " << i + 1 << '/' << positions.size() << ' ' << positions[i]
              << std::endl;
    benchmark.SearchPosition(positions[i]);
  }
  benchmark.PrintTotals();
}

}  // namespace

int RunBenchmark() {
  OptionsParser parser;
  NetworkFactory::PopulateOptions(&parser);
  parser.Add(kThreadsOptionId);
  parser.Add(kNNCacheSizeId) = kDefaultCacheSize;
  SearchParams::Populate(&parser);
  parser.Add(kNodesId);
  parser.Add(kMovetimeId);
  parser.Add(kFenId);
  parser.Add(kNumPositionsId);
  return RunBenchmarkMode(&parser, MeasureSearch);
}

}  // namespace tyxlab
