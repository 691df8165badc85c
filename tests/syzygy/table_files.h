// Table files made by hand, for the values and the damage that the real small tables do not have.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "syzygy/table.h"
#include "utils/strings.h"

namespace tyxlab::syzygy {

inline std::string ByteString(std::initializer_list<int> bytes) {
  return {bytes.begin(), bytes.end()};
}

inline Bytes BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline void PadTo(size_t alignment, std::string* file) {
  while (file->size() % alignment != 0) file->push_back(0);
}

struct SubTableParts {
  std::string header;
  std::string index_table = {};
  std::string size_table = {};
  std::string blocks = {};
};

inline SubTableParts ConstantWdl(WDLScore wdl) { return {ByteString({0x80, wdl - WDL_LOSS})}; }

// A compressed sub-table for three pieces that holds one value throughout: a single block of 2^15
// codes of one bit.
inline SubTableParts FilledWith(int value, int flags = 0) {
  return {.header = ByteString({flags, 12, 15, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0}) +
                    ByteString({value & 0xff, value >> 8 | 0xf0, 0xff, 0}),
          .index_table = ByteString({0, 0, 0, 0, 0, 0x40}),
          .size_table = ByteString({0xff, 0x7f}),
          .blocks = std::string(1 << 12, 0)};
}

// An encoding record that is the same for both sides to move, from its order digits and piece
// letters, as in "0KQk".
inline std::string Record(std::string_view text) {
  std::string record;
  for (const char c : text) record += 0x11 * (IsAsciiDigit(c) ? c - '0' : kPieceToChar.find(c));
  return record;
}

// A WDL file with an even number of sub-tables holds both sides to move.
inline std::string TableFile(TableKind kind, const std::string& records,
                             const std::vector<SubTableParts>& sub_tables,
                             const std::string& dtz_maps = "") {
  std::string file = kind == TableKind::kWdl ? "\x71\xe8\x23\x5d" : "\xd7\x66\x0c\xa5";
  file += ByteString({sub_tables.size() % 2 == 0}) + records;
  PadTo(2, &file);
  for (const SubTableParts& parts : sub_tables) file += parts.header;
  file += dtz_maps;
  PadTo(2, &file);
  for (const SubTableParts& parts : sub_tables) file += parts.index_table;
  for (const SubTableParts& parts : sub_tables) file += parts.size_table;
  for (const SubTableParts& parts : sub_tables) {
    PadTo(64, &file);
    file += parts.blocks;
  }
  PadTo(64, &file);
  return file + std::string(16, 0);
}

// A WDL file with one result for the first side, whoever is to move.
inline std::string ConstantWdlFile(std::string_view record, WDLScore wdl) {
  const bool has_pawns = record.find_first_of("Pp") != record.npos;
  std::string records;
  std::vector<SubTableParts> sub_tables;
  for (int file = 0; file < (has_pawns ? kPawnFiles : 1); ++file) {
    records += Record(record);
    sub_tables.push_back(ConstantWdl(wdl));
    sub_tables.push_back(ConstantWdl(static_cast<WDLScore>(-wdl)));
  }
  return TableFile(TableKind::kWdl, records, sub_tables);
}

}  // namespace tyxlab::syzygy
