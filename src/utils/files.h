// Reading and writing files, plain or gzip-compressed. Nothing here passes a part for the whole: a
// damaged input throws an error, and an output appears under its name only when it is complete.

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct gzFile_s;

namespace tyxlab {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the content of a file, decompressing it if it is gzip. Bytes that follow the last gzip
// stream are ignored. Every read throws an Exception that names the file when the file is
// unreadable, cut off or damaged.
class GzReader {
 public:
  // Of the file, at most `length` bytes from `offset` on are looked at.
  explicit GzReader(std::string path, uint64_t offset = 0, uint64_t length = UINT64_MAX);
  ~GzReader();

  // When this is false, errno says why, and nothing may be read.
  bool is_open() const { return file_ != nullptr; }

  // Fewer than `size` bytes only at the end of the content.
  std::string Read(size_t size);
  std::string ReadToEnd() { return Read(SIZE_MAX); }
  // The next line without its line feed; false at the end of the content.
  bool ReadLine(std::string& line);

 private:
  class Decoder;

  // Makes `unread_` non-empty, unless the content has ended.
  bool Refill();

  const std::string path_;
  File file_;
  std::unique_ptr<Decoder> decoder_;
  std::string_view unread_;  // Points into the decoder.
};

enum class Compression { kNone, kGzip };

// A file being written. The content goes to a temporary file beside it, which Commit renames; until
// then an older file of that name stays as it is, and without it nothing is left behind. A device
// or a pipe is written directly.
class OutputFile {
 public:
  OutputFile(const std::string& path, Compression compression);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool is_open() const { return file_ != nullptr; }

  [[nodiscard]] bool Write(std::string_view bytes);
  // Closes the file. True when every byte has arrived under the file's name.
  [[nodiscard]] bool Commit();

 private:
  std::string path_;
  std::string temporary_path_;  // Empty when there is no temporary file to remove.
  gzFile_s* file_ = nullptr;
  bool failed_ = false;
};

std::string ReadWholeFile(const std::string& path);

// These replace the file in one step, as OutputFile does.
void WriteWholeFile(const std::string& path, std::string_view content);
void WriteWholeGzFile(const std::string& path, std::string_view content);

}  // namespace tyxlab
