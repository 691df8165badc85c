/*
 * Reads and writes files in blocks, with zlib doing the compression. GzReader holds a view of the
 * block that its Decoder produced last, and Read and ReadLine cut their results off the front of
 * that view. An OutputFile is opened, written and committed, in that order, and its destructor
 * removes a temporary file that was not committed. The whole-file functions wrap these classes and
 * turn failures into exceptions.
 */
#include "utils/files.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "utils/exception.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace tyxlab {

namespace fs = std::filesystem;

// Turns a file into content, block by block. It drives inflate() itself because gzread() takes a
// stream for complete when it happens to be cut off at the end of a block.
class GzReader::Decoder {
 public:
  // The decoder borrows both the file and the path, so they must outlive it. GzReader declares
  // them ahead of its decoder, which means they are destroyed after it.
  Decoder(std::FILE* file, const std::string& path, uint64_t length)
      : file_(file), path_(path), bytes_left_(length) {
    constexpr int kGzipFraming = 16;
    if (inflateInit2(&stream_, MAX_WBITS + kGzipFraming) != Z_OK) throw std::bad_alloc();
    // TopUpInput moves bytes from next_in even when there are none, so the pointer must be valid
    // from the start.
    stream_.next_in = input_.data();
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { inflateEnd(&stream_); }

  // Valid until the next call; empty at the end of the content.
  std::string_view NextBlock() {
    if (state_ == State::kAtStart) state_ = AtGzipHeader() ? State::kInStream : State::kPlain;
    if (state_ == State::kPlain) return PassThrough();
    // inflate() can use up input, such as a bare header, without producing output. The loop goes
    // on in that case, because an empty block would be taken for the end of the content.
    while (state_ == State::kInStream) {
      if (const std::string_view block = Inflate(); !block.empty()) return block;
    }
    return {};
  }

 private:
  enum class State { kAtStart, kPlain, kInStream, kAtEnd };
  static constexpr size_t kBlockSize = 65536;

  [[noreturn]] void Fail(const char* reason) const { throw Exception(path_ + ": " + reason); }

  void TopUpInput() {
    // Unread bytes move to the front and the rest of the block is filled behind them. When one
    // byte is left, it lands at index 0 and up to 65535 more follow, so a gzip header split
    // between two blocks is seen whole.
    std::memmove(input_.data(), stream_.next_in, stream_.avail_in);
    stream_.next_in = input_.data();
    const size_t wanted = std::min<uint64_t>(kBlockSize - stream_.avail_in, bytes_left_);
    const size_t count = std::fread(input_.data() + stream_.avail_in, 1, wanted, file_);
    stream_.avail_in += count;
    bytes_left_ -= count;
    // A short count alone is no error. At the end of the file the input just stays empty, and the
    // callers decide what that means.
    if (std::ferror(file_)) Fail(std::strerror(errno));
  }

  bool AtGzipHeader() {
    if (stream_.avail_in < 2) TopUpInput();
    return stream_.avail_in >= 2 && stream_.next_in[0] == 0x1f && stream_.next_in[1] == 0x8b;
  }

  std::string_view PassThrough() {
    if (stream_.avail_in == 0) TopUpInput();
    // Marks the buffer as used up while the returned view still points into it; the bytes stay put
    // until the next call tops up the input.
    return {reinterpret_cast<const char*>(stream_.next_in), std::exchange(stream_.avail_in, 0)};
  }

  std::string_view Inflate() {
    if (stream_.avail_in == 0) TopUpInput();
    stream_.next_out = output_.data();
    stream_.avail_out = kBlockSize;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      // Several gzip streams in a row are one content.
      inflateReset(&stream_);
      // The reset leaves next_in and avail_in alone, so this looks at the bytes right behind the
      // finished stream.
      if (!AtGzipHeader()) state_ = State::kAtEnd;
    } else if (status == Z_BUF_ERROR) {
      // inflate() reports this when it can make no progress. The output buffer was handed over
      // empty, so it must be the input that ran out before the stream ended.
      Fail("unexpected end of file");
    } else if (status != Z_OK) {
      Fail(stream_.msg ? stream_.msg : zError(status));
    }
    return {reinterpret_cast<const char*>(output_.data()), kBlockSize - stream_.avail_out};
  }

  std::FILE* const file_;
  const std::string& path_;
  uint64_t bytes_left_;
  State state_ = State::kAtStart;
  z_stream stream_{};
  std::array<Bytef, kBlockSize> input_;
  std::array<Bytef, kBlockSize> output_;
};

GzReader::GzReader(std::string path, uint64_t offset, uint64_t length)
    : path_(std::move(path)), file_(std::fopen(path_.c_str(), "rb")) {
  // A pipe cannot seek, not even to where it is.
  if (file_ && offset != 0 && fseeko(file_.get(), offset, SEEK_SET) != 0) file_.reset();
  if (file_) decoder_ = std::make_unique<Decoder>(file_.get(), path_, length);
}

GzReader::~GzReader() = default;

bool GzReader::Refill() {
  // The next block is fetched only when the view is used up, because fetching it overwrites the
  // buffer the view points into.
  if (unread_.empty()) unread_ = decoder_->NextBlock();
  return !unread_.empty();
}

std::string GzReader::Read(size_t size) {
  std::string content;
  while (content.size() < size && Refill()) {
    // Takes what is still missing or the whole block, whichever is less. A read of 100000 bytes
    // from blocks of 65536 takes one block and 34464 bytes of the next, and the remainder waits in
    // `unread_`.
    const std::string_view taken = unread_.substr(0, size - content.size());
    content += taken;
    unread_.remove_prefix(taken.size());
  }
  return content;
}

bool GzReader::ReadLine(std::string& line) {
  line.clear();
  while (Refill()) {
    const size_t end = unread_.find('\n');
    // Without a line feed `end` is npos and the whole block is taken, so a line that spans blocks
    // is pieced together.
    line += unread_.substr(0, end);
    if (end != unread_.npos) {
      unread_.remove_prefix(end + 1);
      return true;
    }
    unread_ = {};
  }
  // A last line without a line feed still counts as a line.
  return !line.empty();
}

OutputFile::OutputFile(const std::string& path, Compression compression) : path_(path) {
  // To zlib, "T" means uncompressed and "x" that the file must be new.
  const std::string mode = compression == Compression::kGzip ? "wb" : "wbT";
  std::error_code error;
  const fs::file_status older = fs::status(path, error);
  if (fs::exists(older) && !fs::is_regular_file(older)) {
    file_ = gzopen(path.c_str(), mode.c_str());
    return;
  }

  // Renaming must not replace a link by a file, nor get round a write protection.
  if (fs::exists(older)) path_ = fs::canonical(path, error);
  // canonical() gives an empty path on error. Renaming needs write permission only for the
  // directory, so the file's own permission is asked for here; returning leaves is_open() false.
  if (path_.empty() || (fs::exists(older) && access(path_.c_str(), W_OK) != 0)) return;

  // The temporary file sits in the same directory because a rename cannot cross file systems. The
  // "x" in the mode makes the open fail if that name is already taken.
  const std::string temporary_path = StrCat(path_, '.', Random::Get().GetLetters(8), ".tmp");
  file_ = gzopen(temporary_path.c_str(), (mode + 'x').c_str());
  if (!file_) return;
  // Recorded only after the open has succeeded, so the destructor cannot delete a file that this
  // object did not create.
  temporary_path_ = temporary_path;
  if (fs::exists(older)) fs::permissions(temporary_path_, older.permissions(), error);
}

OutputFile::~OutputFile() {
  if (file_) gzclose(file_);
  if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
}

bool OutputFile::Write(std::string_view bytes) {
  // A failure sticks, so Commit refuses even if later writes succeed.
  failed_ |= gzfwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  return !failed_;
}

bool OutputFile::Commit() {
  // Closing flushes what zlib still buffers, so its result counts as much as that of the writes.
  // It comes first in the condition to close the file even after a failed write, and the exchange
  // keeps the destructor from closing it again.
  if (gzclose(std::exchange(file_, nullptr)) != Z_OK || failed_) return false;
  if (!temporary_path_.empty() && std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    return false;
  }
  temporary_path_.clear();
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  GzReader reader(path);
  if (!reader.is_open()) throw Exception("Cannot open file " + path);
  return reader.ReadToEnd();
}

namespace {

void WriteWhole(const std::string& path, std::string_view content, Compression compression) {
  OutputFile file(path, compression);
  if (!file.is_open()) {
    throw Exception(StrCat("Cannot open ", compression == Compression::kGzip ? "gzfile" : "file",
                           " for write: ", path));
  }
  if (!file.Write(content) || !file.Commit()) throw Exception("Cannot write to file: " + path);
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view content) {
  WriteWhole(path, content, Compression::kNone);
}

void WriteWholeGzFile(const std::string& path, std::string_view content) {
  WriteWhole(path, content, Compression::kGzip);
}

}  // namespace tyxlab
