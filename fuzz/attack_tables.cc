// Linking this builds the attack tables before the first input.

#include "chess/attacks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tyxlab::SetUpMagicBitboards();
  return 0;
}
