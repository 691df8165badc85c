/*
 * Finds the configuration file, turns its lines into long flags and keeps them for the caller to
 * fetch. Init scans the command line for a name, searches the default places if there is none, and
 * hands the opened file to Read. CommandLine::Init must have run before, since the scan and the
 * search both use what it stored. A file asked for by name must be readable, whereas a missing
 * default file is no error.
 */
#include "utils/configfile.h"

#include <fstream>

#include "utils/commandline.h"
#include "utils/filesystem.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr StringOptionId kConfigFileId{
    {"config", "ConfigFile",
     "Path to a configuration file. The format of the file is one command line parameter per line, "
     "e.g.:\n--weights=/path/to/weights",
     'c'},
    "tyx.config"};

// Stands for a name that was not given. An empty name is something else: with "--config=" Init
// reads no file at all.
constexpr char kSearchDefaultPlaces[] = "<default>";

std::string NameOnCommandLine() {
  const std::string long_form = StrCat("--", kConfigFileId.long_flag, '=');
  const std::string short_form = StrCat('-', kConfigFileId.short_flag);
  const std::vector<std::string>& arguments = CommandLine::Arguments();
  std::string name = kSearchDefaultPlaces;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].starts_with(long_form)) {
      name = arguments[i].substr(long_form.size());
    } else if (arguments[i] == short_form && i + 1 < arguments.size()) {
      // Steps over the value so that it is not examined as a flag itself. The loop goes on to the
      // end, so the last name given wins.
      name = arguments[++i];
    }
  }
  return name;
}

// A directory opens like a file and fails only when it is read.
bool CanRead(std::ifstream& file) {
  // Peeking consumes nothing, so Read still gets the first line. An empty file sets only the
  // end-of-file bit, which fail() ignores, and so counts as readable.
  file.peek();
  return !file.fail();
}

// Empty when no default place has a file that can be read: a directory of that name is passed over.
std::string FindInDefaultPlaces() {
  std::vector<std::string> directories = {CommandLine::BinaryDirectory()};
  if (const std::string user = GetUserConfigDirectory(); !user.empty()) {
    directories.push_back(user + "tyx");
  }
  for (const std::string& directory : directories) {
    const std::string path = StrCat(directory, '/', kConfigFileId.initial);
    if (std::ifstream file(path); CanRead(file)) return path;
  }
  return "";
}

}  // namespace

void ConfigFile::PopulateOptions(OptionsParser* options) { options->Add(kConfigFileId); }

bool ConfigFile::Init() {
  arguments_.clear();
  std::string path = NameOnCommandLine();
  if (path == kSearchDefaultPlaces) path = FindInDefaultPlaces();
  if (path.empty()) return true;

  std::ifstream file(path);
  if (!CanRead(file)) {
    LOG_STDERR << "Could not open configuration file: " << path;
    return false;
  }
  LOG_STDERR << "Found configuration file: " << path;
  return Read(file);
}

bool ConfigFile::Read(std::istream& file) {
  for (std::string raw_line; std::getline(file, raw_line);) {
    const std::string_view line = StrTrim(raw_line);
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with('-') && !line.starts_with("--")) {
      LOG_STDERR << "Only '--' arguments are supported in the configuration file: '" << line
                 << "'.";
      return false;
    }
    // Both "threads=2" and "--threads=2" are stored as "--threads=2".
    arguments_.push_back(StrCat(line.starts_with("--") ? "" : "--", line));
  }
  return true;
}

}  // namespace tyxlab
