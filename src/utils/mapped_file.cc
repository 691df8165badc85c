#include "utils/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>

#include "utils/exception.h"
#include "utils/files.h"

namespace tyxlab {

MappedFile::MappedFile(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  struct stat status;
  if (!file || fstat(fileno(file.get()), &status) != 0) throw Exception("Could not mmap() " + path);
  size_ = status.st_size;
  // The system refuses to map nothing.
  if (size_ == 0) return;

  start_ = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fileno(file.get()), 0);
  if (start_ == MAP_FAILED) throw Exception("Could not mmap() " + path);
  madvise(start_, size_, MADV_RANDOM);
}

MappedFile::~MappedFile() {
  if (start_) munmap(start_, size_);
}

}  // namespace tyxlab
