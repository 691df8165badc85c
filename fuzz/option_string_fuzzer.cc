// Option strings, as BackendOptions and TimeManager take them.

#include <cstdint>

#include "fuzzer.h"
#include "utils/optionsdict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tyxlab::OptionsDict dict;
  tyxlab::MayRefuse([&] {
    dict.AddSubdictFromString(tyxlab::AsText(data, size));
    dict.CheckAllOptionsRead("");
  });
  return 0;
}
