/*
 * Finds the parameters with which the matrix product runs fastest on one device. Unless tuning is
 * forced, a stored result for the same sizes and device name is returned at once. Otherwise the
 * combinations of listed values are numbered, decoded, filtered by divisibility and timed, and the
 * winner is saved. The search gets its timing through a function, so it does not touch the device
 * itself.
 */
#include "neural/opencl/OpenCLTuner.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <stdexcept>
#include <utility>

#include "neural/opencl/kernel_sources.h"
#include "neural/opencl/tuning_file.h"
#include "utils/logging.h"

using namespace tyxlab;

namespace {

constexpr int kRunsPerConfig = 4;

// Static destructors are skipped: the driver's objects and other threads are still alive.
[[noreturn]] void EndProcess() {
  // std::_Exit need not flush C streams, so buffered output could be lost without this.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace

Tuner::Tuner(const OpenCL& opencl, const OpenCLParams& params, cl::Context context,
             cl::Device device, const std::optional<ParameterLists>& lists)
    : m_opencl(opencl),
      m_params(params),
      m_context(std::move(context)),
      m_device(std::move(device)),
      m_lists(lists.value_or(SgemmParameterLists(params.tune_exhaustive))) {}

std::string Tuner::find_or_tune_sgemm(int m, int n, int k, int batch_size) const {
  if (!m_params.force_tune) {
    if (const auto stored =
            FindTuning(m_params.tuner_file, {m, n, k, batch_size}, m_opencl.get_device_name())) {
      LOG_STDERR << "Loaded existing SGEMM tuning for batch size " << m_params.tune_batch_size
                 << '.';
      return *stored;
    }
  }
  std::string tuner_string = tune_sgemm(m, n, k, batch_size, kRunsPerConfig);
  save_sgemm_tuning(m, n, k, batch_size, tuner_string);
  // This must come after the save, since the process does not return from it.
  if (m_params.tune_only) EndProcess();
  return tuner_string;
}

std::string Tuner::tune_sgemm(int m, int n, int k, int batch_size, int runs) const {
  const SgemmProblem problem = {m, n, k, batch_size};
  SgemmTrials trials(m_context, m_device, sourceCode_sgemm, m_opencl.m_cl_args, problem);
  // `n` holds kBoardTiles entries for each sample, so the quotient counts samples. `batch_size` is
  // something else: the number of products in one batched run.
  LOG_STDERR << "Started OpenCL SGEMM tuner with batch size " << n / kBoardTiles << '.';
  const std::vector<ParameterSet> configs = valid_configs(m_lists, m_params.tune_exhaustive);
  LOG_STDERR << "Will try " << configs.size() << " valid configurations.";
  return find_fastest(configs, problem, runs, [&](const std::string& tuner_string) {
    return trials.Time(tuner_string, runs);
  });
}

void Tuner::save_sgemm_tuning(int m, int n, int k, int batch_size,
                              const std::string& tuner_string) const {
  if (!SaveTuning(m_params.tuner_file, {m, n, k, batch_size}, m_opencl.get_device_name(),
                  tuner_string)) {
    LOG_STDERR << "Could not save the tuning result.";
    LOG_STDERR << "Do I have write permissions on " << m_params.tuner_file << '?';
  }
}

// With lists of 2 and 3 values, n = 5 picks index 5 % 2 = 1 in the first, and then 5 / 2 = 2 picks
// index 2 in the second. An empty list would make the modulus zero; valid_configs never gets here
// with one, because its count is then 0.
ParameterSet Tuner::get_parameters_by_int(const ParameterLists& lists, int n) {
  ParameterSet parameters;
  size_t digits = n;
  for (const auto& [name, values] : lists) {
    parameters[name] = values[digits % values.size()];
    digits /= values.size();
  }
  return parameters;
}

bool Tuner::is_valid_sgemm_config(const ParameterSet& parameters, bool exhaustive) {
  const auto get = [&](const char* name) { return parameters.at(name); };
  // The quotients below round down to 0 when a copy dimension exceeds the work-group's items. The
  // test on the divisor then rejects the set instead of taking a remainder by zero.
  const auto divides = [&](uint64_t divisor, const char* name) {
    return divisor > 0 && get(name) % divisor == 0;
  };
  const uint64_t items = get("MDIMC") * get("NDIMC");
  const bool computes_evenly =
      divides(get("MDIMC") * get("VWM"), "MWG") && divides(get("NDIMC") * get("VWN"), "NWG");
  // With MDIMC = NDIMC = 8 there are 64 items; MDIMA = 16 leaves 64 / 16 = 4, so KWG = 16 passes
  // and KWG = 2 fails. The order matters: a zero MDIMA or NDIMB fails its first test, and && stops
  // before dividing by it.
  const bool copies_evenly =
      divides(get("MDIMA") * get("VWM"), "MWG") && divides(items / get("MDIMA"), "KWG") &&
      divides(get("NDIMB") * get("VWN"), "NWG") && divides(items / get("NDIMB"), "KWG");
  const bool copies_plainly =
      get("MDIMA") == get("MDIMC") && get("NDIMB") == get("NDIMC") && get("SA") == get("SB");
  return computes_evenly && copies_evenly && (exhaustive || copies_plainly);
}

std::vector<ParameterSet> Tuner::valid_configs(const ParameterLists& lists, bool exhaustive) {
  int count = 1;
  for (const auto& [name, values] : lists) count *= static_cast<int>(values.size());

  std::vector<ParameterSet> configs;
  for (int n = 0; n < count; ++n) {
    ParameterSet parameters = get_parameters_by_int(lists, n);
    if (is_valid_sgemm_config(parameters, exhaustive)) configs.push_back(std::move(parameters));
  }
  return configs;
}

std::string Tuner::find_fastest(const std::vector<ParameterSet>& configs,
                                const SgemmProblem& problem, int runs, const Stopwatch& stopwatch) {
  // Each of the m * n results takes k multiplications and k additions, hence the 2. Starting with
  // a double keeps the whole product out of integer arithmetic, where it could overflow.
  const double operations = 2.0 * problem.batch_size * problem.m * problem.n * problem.k;
  std::string fastest;
  std::optional<uint64_t> best_time;
  for (size_t i = 0; i < configs.size(); ++i) {
    const std::string tuner_string = ToTunerString(configs[i]);
    const std::optional<uint64_t> time = stopwatch(tuner_string);
    // A configuration that does not work is passed over, and a tie keeps the earlier one. The
    // first that works always becomes a record.
    if (!time || (best_time && *time >= *best_time)) continue;

    // Records compare total times; just the report uses the mean. Operations per nanosecond are
    // already GFLOPS: 2,000,000 operations and 40,000 ns over 4 runs give 10,000 ns, printed as
    // 10.0 us and 200.0 GFLOPS.
    const double nanoseconds = static_cast<double>(*time) / runs;
    LOG_STDERR << '(' << i + 1 << '/' << configs.size() << ')' << ListParameters(configs[i], "")
               << ' ' << std::fixed << std::setprecision(1) << nanoseconds / 1000 << " us ("
               << operations / nanoseconds << " GFLOPS)";
    fastest = tuner_string;
    best_time = time;
  }
  if (best_time) return fastest;

  LOG_STDERR << "Failed to find a working configuration.\nCheck your OpenCL drivers.";
  throw std::runtime_error("Tuner failed to find working configuration.");
}
