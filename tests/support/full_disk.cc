/*
 * Caps file sizes for the whole process and ignores SIGXFSZ, whose default action would kill the
 * process instead of letting the write fail.
 */
#include "support/full_disk.h"

#include <csignal>

namespace tyxlab {

FullDisk::FullDisk() : former_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
  getrlimit(RLIMIT_FSIZE, &former_limit_);
  // The hard limit stays as it was, since an unprivileged process could not raise it again.
  const rlimit limit{.rlim_cur = 16, .rlim_max = former_limit_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
  setrlimit(RLIMIT_FSIZE, &former_limit_);
  std::signal(SIGXFSZ, former_handler_);
}

}  // namespace tyxlab
