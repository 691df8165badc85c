/*
 * Checks how the factory turns a backend name, an option string and a weights path into a backend.
 * It covers the option list on offer, which of several bad arguments is reported, the lines
 * printed while loading, and the ordering of configurations. The failing and announcing cases go
 * through LoadBackend and compare whole messages, so a change of wording breaks them.
 */
#include "neural/factory.h"

#include <gmock/gmock.h>

#include "neural/spy_backend.h"
#include "support/matchers.h"
#include "support/temp_dir.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

TEST(NetworkFactory, OffersBackendsByPriorityAndName) {
  OptionsParser parser;
  NetworkFactory::PopulateOptions(&parser);
  EXPECT_THAT(parser.ListOptionsUci(),
              ElementsAre("option name WeightsFile type string default <autodiscover>",
                          "option name Backend type combo default trivial var trivial var random "
                          "var spy var check var recordreplay var roundrobin var multiplexing "
                          "var demux",
                          StartsWith("option name BackendOptions type string default")));
}

TEST(NetworkFactory, ReportsTheFirstThingThatIsWrong) {
  const TempDir dir;
  const std::string missing = dir.Path("missing");
  // The first case is wrong in all three arguments and the weights are reported, so they are read
  // before the backend is looked up. "Random" with foo=1 is reported for its name, not its option.
  // Case matters in both special names and backend names, so <Autodiscover> is taken as a plain
  // path.
  const struct {
    std::string weights, backend, options, message;
  } kCases[] = {
      {missing, "none", "((", "Cannot read weights from " + missing},
      {"<Autodiscover>", "random", "", "Cannot read weights from <Autodiscover>"},
      {"", "Random", "foo=1", "Unknown backend: Random"},
      {"", "trivial", "seed=1", "Unknown integer option: trivial.seed"},
      {"", "roundrobin", "random(foo=bar)", "Unknown string option: roundrobin.random.foo"},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { LoadBackend(test.backend, test.options, test.weights); },
                Raises(test.message));
  }
}

TEST(NetworkFactory, AnnouncesWhatItLoads) {
  EXPECT_EQ(StderrOf([] { LoadBackend("demux"); }),
            "Loading weights file from: \n"
            "Creating backend [demux]...\n"
            "Creating backend [trivial]...\n");
}

TEST(NetworkFactory, OrdersConfigurationsByWeightsBackendAndOptions) {
  const auto configuration = [](const char* weights, const char* backend, const char* options) {
    NetworkFactory::BackendConfiguration result;
    result.weights_path = weights;
    result.backend = backend;
    result.backend_options = options;
    return result;
  };
  // The later fields are ordered the other way round, so the comparison fails unless the earlier
  // field decides.
  EXPECT_LT(configuration("a", "z", "z"), configuration("b", "a", "a"));
  EXPECT_LT(configuration("a", "a", "z"), configuration("a", "b", "a"));
  EXPECT_LT(configuration("a", "a", "a"), configuration("a", "a", "b"));
  EXPECT_NE(configuration("a", "a", "a"), configuration("a", "a", "b"));
}

}  // namespace
}  // namespace tyxlab
