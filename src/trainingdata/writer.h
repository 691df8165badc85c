// Writes one game's training records into a gzip file of its own. All files of a process go into
// one directory with a random name. A trainer may be watching it, so a file appears under its name
// only when Close() has succeeded, and a writer that fails or is dropped leaves nothing behind.

#pragma once

#include <optional>
#include <string>

#include "trainingdata/record.h"
#include "utils/files.h"

namespace tyxlab {

// The constructor, WriteChunk and Close throw when the file system refuses.
class TrainingDataWriter {
 public:
  explicit TrainingDataWriter(int game_id);

  void WriteChunk(const V6TrainingData& record);
  // Does nothing the second time.
  void Close();

  const std::string& GetFileName() const { return filename_; }

 private:
  [[noreturn]] void Fail();

  const std::string filename_;
  // Empty once it is closed or has failed.
  std::optional<OutputFile> file_;
};

}  // namespace tyxlab
