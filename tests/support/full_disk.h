// While one of these lives, a write fails if it takes a file beyond its first few bytes.

#pragma once

#include <sys/resource.h>

namespace tyxlab {

class FullDisk {
 public:
  FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  ~FullDisk();

 private:
  rlimit former_limit_;
  void (*former_handler_)(int);
};

}  // namespace tyxlab
