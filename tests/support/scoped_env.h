// Sets an environment variable, or with null removes it, until the end of the scope.

#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tyxlab {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* former = std::getenv(name)) former_ = former;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(former_ ? former_->c_str() : nullptr); }

 private:
  void Set(const char* value) {
    if (value) {
      setenv(name_, value, /*overwrite=*/1);
    } else {
      unsetenv(name_);
    }
  }

  const char* const name_;
  std::optional<std::string> former_;
};

}  // namespace tyxlab
