/*
 * Compresses a game's records into a numbered file, byte for byte as they lie in memory, and
 * commits it only on Close.
 */
#include "trainingdata/writer.h"

#include <iomanip>

#include "utils/exception.h"
#include "utils/filesystem.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr int kDirectoryLetters = 12;
constexpr int kGameIdDigits = 6;

std::string PrepareFileName(int game_id) {
  // Set by the first call, so all later writers of the process share the directory.
  static const std::string directory =
      PrepareCacheDirectory() + "data-" + Random::Get().GetLetters(kDirectoryLetters);
  // Whoever collects the files may have taken the directory away with them.
  CreateDirectory(directory);
  // Game 42 becomes game_000042.gz.
  return StrCat(directory, "/game_", std::setfill('0'), std::setw(kGameIdDigits), game_id, ".gz");
}

}  // namespace

TrainingDataWriter::TrainingDataWriter(int game_id)
    : filename_(PrepareFileName(game_id)), file_(std::in_place, filename_, Compression::kGzip) {
  if (!file_->is_open()) throw Exception("Cannot create gzip file " + filename_);
}

void TrainingDataWriter::WriteChunk(const V6TrainingData& record) {
  if (!file_ || !file_->Write({reinterpret_cast<const char*>(&record), sizeof(record)})) Fail();
}

void TrainingDataWriter::Close() {
  if (file_ && !file_->Commit()) Fail();
  file_.reset();
}

void TrainingDataWriter::Fail() {
  // Dropping the uncommitted file makes every later WriteChunk throw again, while Close then does
  // nothing.
  file_.reset();
  throw Exception("Unable to write into " + filename_);
}

}  // namespace tyxlab
