/*
 * Supplies the values for the tuner to try, writes a configuration as compile options, and reads
 * the host's share of such a text back. ListParameters and SgemmTuners::Parse are two ends of one
 * format, so a change to the names or the spacing has to suit both. Parse first rejects damaged
 * words, then copies the sizes the host needs through a table of member pointers, and last checks
 * that the work-group fits and nothing is missing.
 */
#include "neural/opencl/sgemm_parameters.h"

#include <optional>
#include <stdexcept>

#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Parse fills the fields by walking this table, and IsSize takes its names as sizes. A new field
// of SgemmTuners needs an entry here, or it stays zero.
const struct {
  const char* name;
  size_t SgemmTuners::*member;
} kHostParameters[] = {
    {"MWG", &SgemmTuners::mwg},     {"NWG", &SgemmTuners::nwg},     {"KWG", &SgemmTuners::kwg},
    {"MDIMC", &SgemmTuners::mdimc}, {"NDIMC", &SgemmTuners::ndimc}, {"VWM", &SgemmTuners::vwm},
    {"VWN", &SgemmTuners::vwn},
};

// The other parameters are switches, which may be zero.
bool IsSize(const std::string& option) {
  for (const auto& parameter : kHostParameters) {
    if (option == StrCat("-D", parameter.name)) return true;
  }
  // The host does not read these three, but they are sizes as well and must be positive.
  return option == "-DKWI" || option == "-DMDIMA" || option == "-DNDIMB";
}

// The value of each word, by the text before its "="; nothing when one of them is damaged.
std::optional<std::map<std::string, int>> ReadOptions(const std::string& tuner_string) {
  std::map<std::string, int> options;
  for (const std::string& word : StrSplitAtWhitespace(tuner_string)) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string option = word.substr(0, equals);
    // std::stoi throws invalid_argument for text without a number and out_of_range for one too
    // large for int; both derive from std::logic_error.
    try {
      options[option] = std::stoi(word.substr(equals + 1));
    } catch (const std::logic_error&) {
      return std::nullopt;
    }
    // A zero size would make RoundUp divide by zero later. A switch such as -DSA=0 passes.
    if (options[option] <= 0 && IsSize(option)) return std::nullopt;
  }
  return options;
}

[[noreturn]] void RefuseAsInvalid(const std::string& tuner_string) {
  LOG_STDERR << "Invalid tuner string: " << tuner_string << '\n';
  throw std::runtime_error("Invalid tuner string in the OpenCL tuning file.");
}

}  // namespace

// The normal lists combine to 26244 configurations and the exhaustive ones to 746496, so one more
// value in a list multiplies the search space.
ParameterLists SgemmParameterLists(bool exhaustive) {
  using Values = std::vector<uint64_t>;
  const Values tile = {16, 32, 64};
  const Values items = {8, 16, 32};
  const Values slab = exhaustive ? Values{16, 32} : Values{32};
  const Values unrolling = exhaustive ? Values{2, 8} : Values{2};
  const Values width = exhaustive ? Values{1, 2, 4, 8} : Values{1, 2, 4};
  const Values strided = exhaustive ? Values{0, 1} : Values{0};
  const Values copied = {0, 1};
  return {{"MWG", tile},    {"NWG", tile},    {"KWG", slab},     {"MDIMC", items},
          {"NDIMC", items}, {"MDIMA", items}, {"NDIMB", items},  {"KWI", unrolling},
          {"VWM", width},   {"VWN", width},   {"STRM", strided}, {"STRN", strided},
          {"SA", copied},   {"SB", copied}};
}

// The set is a map sorted by name, so equal sets give equal texts.
std::string ListParameters(const ParameterSet& parameters, const std::string& prefix) {
  std::string text;
  for (const auto& [name, value] : parameters) text += StrCat(' ', prefix, name, '=', value);
  return text;
}

SgemmTuners SgemmTuners::Parse(const std::string& tuner_string, size_t max_group_items) {
  const auto options = ReadOptions(tuner_string);
  if (!options) RefuseAsInvalid(tuner_string);

  SgemmTuners tuners;
  std::vector<const char*> missing;
  for (const auto& [name, member] : kHostParameters) {
    if (const auto found = options->find(StrCat("-D", name)); found != options->end()) {
      tuners.*member = found->second;
    } else {
      // Missing names are collected so that the log shows them together. A missing MDIMC or NDIMC
      // leaves a zero product, which passes the group limit and is then reported here as missing.
      missing.push_back(name);
    }
  }
  // Such a kernel may compile, and fail only when a search launches it.
  if (tuners.mdimc * tuners.ndimc > max_group_items) RefuseAsInvalid(tuner_string);
  if (missing.empty()) return tuners;

  LOG_STDERR << "Missing tuner parameters";
  for (const char* name : missing) LOG_STDERR << ' ' << name;
  LOG_STDERR << '\n';
  throw std::runtime_error("Missing tuner parameters in the OpenCL tuning file.");
}

}  // namespace tyxlab
