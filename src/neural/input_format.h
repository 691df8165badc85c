// What sets the seven input formats apart. A network file or a backend option can name any number
// as its format, so check it before relying on it.

#pragma once

#include "messages/net.pb.h"

namespace tyxlab {

using InputFormat = pbtyxlab::NetworkFormat::InputFormat;

// The board is turned into a standard orientation, and history that can't recur is left out.
constexpr bool IsCanonicalFormat(InputFormat format) {
  return format >= InputFormat::INPUT_112_WITH_CANONICALIZATION;
}

// The fifty-move counter is given in hundreds of plies.
constexpr bool IsHectopliesFormat(InputFormat format) {
  return format >= InputFormat::INPUT_112_WITH_CANONICALIZATION_HECTOPLIES;
}

// Of the earlier positions, only repetitions are shown.
constexpr bool IsV2Format(InputFormat format) {
  return format == InputFormat::INPUT_112_WITH_CANONICALIZATION_V2 ||
         format == InputFormat::INPUT_112_WITH_CANONICALIZATION_V2_ARMAGEDDON;
}

// A canonical format that still shows the mover's colour, since a draw counts for Black.
constexpr bool IsArmageddonFormat(InputFormat format) {
  return format == InputFormat::INPUT_112_WITH_CANONICALIZATION_HECTOPLIES_ARMAGEDDON ||
         format == InputFormat::INPUT_112_WITH_CANONICALIZATION_V2_ARMAGEDDON;
}

constexpr bool IsSupportedInputFormat(InputFormat format) {
  return (format >= InputFormat::INPUT_CLASSICAL_112_PLANE &&
          format <= InputFormat::INPUT_112_WITH_CANONICALIZATION_V2) ||
         IsArmageddonFormat(format);
}

// Throws what encoding in this format would throw. Call it before starting search threads, where
// that error would end the process.
void CheckInputFormat(InputFormat format);

}  // namespace tyxlab
