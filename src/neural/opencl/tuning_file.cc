/*
 * Looks up and stores tuner strings in a text file, matching lines by problem and device. Both
 * functions build the same prefix; finding compares the fields exactly, while saving rewrites the
 * whole content with the new line at the end.
 */
#include "neural/opencl/tuning_file.h"

#include <fstream>
#include <vector>

#include "utils/exception.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// The fields before the tuner string.
std::string Prefix(const SgemmProblem& problem) {
  // The closing semicolon keeps a batch size of 1 from matching a line for 16.
  return StrCat("0;XgemmBatched;", problem.m, ';', problem.n, ';', problem.k, ';',
                problem.batch_size, ';');
}

}  // namespace

std::optional<std::string> FindTuning(const std::string& path, const SgemmProblem& problem,
                                      const std::string& device) {
  const std::string prefix = Prefix(problem);
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    // A semicolon at the end would otherwise count as part of the fields.
    if (line.ends_with(';')) line.pop_back();
    if (!line.starts_with(prefix)) continue;
    const std::vector<std::string> fields = StrSplit(line.substr(prefix.size()), ";");
    if (fields.size() == 2 && !fields[0].empty() && fields[1] == device) return fields[0];
  }
  return std::nullopt;
}

bool SaveTuning(const std::string& path, const SgemmProblem& problem, const std::string& device,
                const std::string& tuner_string) {
  const std::string prefix = Prefix(problem);
  std::string content;
  // A file that does not exist gives no lines, so the first save creates it with one entry.
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.find(prefix) == std::string::npos || line.find(device) == std::string::npos) {
      content += line + '\n';
    }
  }
  content += StrCat(prefix, tuner_string, ';', device, '\n');

  try {
    WriteWholeFile(path, content);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace tyxlab
