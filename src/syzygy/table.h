// One table file, decoded: from a board to the value that the file stores for it.
//
// A file is a set of sub-tables, one for each side to move and, with pawns, for each file of the
// leading pawn. A DTZ file holds only one side to move. A table knows nothing of the rules of
// chess: captures, en passant and castling are its caller's business.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "chess/board.h"
#include "syzygy/byte_reader.h"
#include "syzygy/index.h"
#include "syzygy/material.h"
#include "syzygy/pairs.h"
#include "syzygy/syzygy.h"

namespace tyxlab::syzygy {

enum class TableKind { kWdl, kDtz };

// The first four bytes of a file, by kind.
inline constexpr std::array<uint32_t, 2> kMagic = {0x5d23e871, 0xa50c66d7};

bool HasMagic(Bytes file, TableKind kind);

struct TableValue {
  ProbeState state = ProbeState::FAIL;
  // A WDLScore, or the stored DTZ: one ply short, unsigned, and without the 100 of a cursed win.
  int value = 0;
};

class Table {
 public:
  // Reads the headers of a file, which must outlive the table. Throws if they are corrupt.
  Table(Bytes file, TableKind kind, const Material& material);

  // The value of a board with this table's material, or nothing if the file proves corrupt. A DTZ
  // table needs to be told the position's result. Takes no lock and allocates nothing.
  std::optional<TableValue> Probe(const ChessBoard& board, bool second_side_to_move,
                                  WDLScore wdl) const;

 private:
  struct SubTable {
    EncInfo ei;
    PairsData precomp;
    // Translate a stored DTZ value, by kWdlToMap. Each runs to the end of the file, for an
    // en-passant right can give a position another result than the one its value was stored for.
    std::array<Bytes, 4> dtz_map;
  };

  void ReadEncodings(ByteReader* reader);
  void ReadDtzMaps(ByteReader* reader);

  // Null if the file lacks that side to move.
  const SubTable* FindSubTable(const ChessBoard& board, bool second_side_to_move) const;
  static std::optional<TableValue> DecodeDtz(const SubTable& sub_table, int stored, WDLScore wdl);

  const TableKind kind_;
  const Material material_;
  int sides_ = 1;
  std::vector<SubTable> sub_tables_;  // By pawn file, then by side.
};

}  // namespace tyxlab::syzygy
