// Option strings, as BackendOptions and TimeManager take them.

#include <cstdint>
#include <string_view>

#include "utils/exception.h"
#include "utils/optionsdict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tyxlab::OptionsDict dict;
  try {
    dict.AddSubdictFromString({reinterpret_cast<const char*>(data), size});
    dict.CheckAllOptionsRead("");
  } catch (const tyxlab::Exception&) {
    // A refusal is a sound answer.
  }
  return 0;
}
