// Table files, from their headers through to probes. Real tables serve as seeds just as they are.

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>

#include "fuzzer.h"
#include "syzygy/table.h"

namespace tyxlab::syzygy {
namespace {

// The side and the score in ProbeFile repeat together every 10 probes, so 32 probes try each
// pairing at least three times when the material is not symmetric.
constexpr int kProbes = 32;

// Stands in for the file's name. The high half of the flags counts the pieces, and their codes
// follow one or two order bytes.
std::optional<Material> MaterialOf(Bytes file, size_t order_bytes) {
  constexpr size_t kFlags = 4;
  const size_t first_code = kFlags + 1 + order_bytes;
  // Asks for room for kMaxPieces codes whatever the count is, which covers the read of the flags
  // and the subspan below.
  if (file.size() < first_code + kMaxPieces) return std::nullopt;
  // A flags byte of 0x52, for example, means 5 pieces.
  const int pieces = file[kFlags] >> 4;
  if (pieces < 3 || pieces > kMaxPieces) return std::nullopt;

  std::array<std::string, 2> sides;
  for (const uint8_t code : file.subspan(first_code, pieces)) {
    // A damaged code can give a type beyond the king, so it is clamped to keep the index within
    // the letters. A blank letter means that the code names no piece.
    const char letter = kPieceToChar[std::min<int>(TypeOf(code & 0xf), kKing)];
    if (letter == ' ') return std::nullopt;
    sides[(code & kSecondSide) != 0] += letter;
  }
  const Material material(sides[0] + 'v' + sides[1]);
  // Clamped codes can add kings, so a side with none or several is turned away before a board is
  // built.
  if (material.counts[kKing] != 1 || material.counts[kKing + kSecondSide] != 1) return std::nullopt;
  return material;
}

// Draws squares until each piece has a free one. The pieces are few, so a free square soon turns
// up.
ChessBoard RandomBoard(const Material& material, bool second_side_to_move,
                       std::minstd_rand& random) {
  std::array<char, kSquareCount> letters{};
  for (size_t code = 0; code < material.counts.size(); ++code) {
    for (int left = material.counts[code]; left > 0;) {
      // Pawns get squares 8 to 55, which leaves out the first and last ranks.
      const int square = TypeOf(code) == kPawn ? 8 + random() % 48 : random() % kSquareCount;
      if (letters[square] != 0) continue;
      letters[square] = kPieceToChar[code];
      --left;
    }
  }
  return ChessBoard(FenPlacement(letters) + (second_side_to_move ? " b" : " w"));
}

void ProbeFile(Bytes file, const Material& material) {
  const TableKind kind = HasMagic(file, TableKind::kDtz) ? TableKind::kDtz : TableKind::kWdl;
  const Table table(file, kind, material);
  // The seed is the sum of the last four bytes, so a file meets the same boards each time it is
  // run. MaterialOf has already made sure that there are four.
  std::minstd_rand random(std::accumulate(file.end() - 4, file.end(), 0));
  for (int i = 0; i < kProbes; ++i) {
    // Symmetric material is probed with the first side to move only.
    const bool second_side_to_move = i % 2 == 1 && !material.symmetric();
    const ChessBoard board = RandomBoard(material, second_side_to_move, random);
    table.Probe(board, second_side_to_move, static_cast<WDLScore>(WDL_LOSS + i % 5));
  }
}

}  // namespace
}  // namespace tyxlab::syzygy

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The number of order bytes is not known here, so both readings are tried. Each may find
  // different material, or none.
  for (const size_t order_bytes : {1, 2}) {
    const auto material = tyxlab::syzygy::MaterialOf({data, size}, order_bytes);
    tyxlab::MayRefuse([&] {
      if (material) tyxlab::syzygy::ProbeFile({data, size}, *material);
    });
  }
  return 0;
}
