// The decompressor of one sub-table: from an index to the value stored there.
//
// The values are cut into blocks of equal byte length, each a string of Huffman-coded symbols. A
// symbol is a value or a pair of symbols, so it stands for a run of up to 256 values. To find an
// index, a sparse index table leads near its block, the size table to the block itself, the codes
// to a symbol and the pairs to the value.

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "syzygy/byte_reader.h"

namespace tyxlab::syzygy {

// Points into the file's bytes. The header is checked when it is read, but the areas are far too
// large for that, so decompress_pairs() checks whatever it takes from them.
class PairsData {
 public:
  // Reads the header of a sub-table of `size` values. Throws if it is corrupt.
  void setup_pairs(ByteReader* reader, uint64_t size);

  // A file keeps the areas of one sort together for all its sub-tables, so they are read in turns.
  void ReadIndexTable(ByteReader* reader);
  void ReadSizeTable(ByteReader* reader);
  void ReadBlocks(ByteReader* reader);

  uint8_t flags() const { return flags_; }
  bool is_constant() const { return flags_ & kConstantFlag; }

  // The value at an index below the size, or nothing if the file is corrupt.
  std::optional<int> decompress_pairs(uint64_t index) const;

 private:
  static constexpr uint8_t kConstantFlag = 0x80;

  // The codes of one length are consecutive numbers, above those of all longer codes.
  struct CodeLength {
    uint64_t base = 0;  // The lowest code, in the top bits.
    uint32_t first_symbol = 0;
  };

  // A value's place: the block or symbol that holds it, and how many values come before it there.
  struct Place {
    uint64_t holder;
    uint32_t offset;
  };

  void ReadCodeLengths(ByteReader* reader);
  void ReadSymbols(ByteReader* reader);
  int calc_symLen(uint32_t symbol, int depth, std::vector<bool>* known);

  // The left half of a symbol that is no pair is its value.
  uint32_t LeftOf(uint32_t symbol) const;
  uint32_t RightOf(uint32_t symbol) const;

  std::optional<Place> FindBlock(uint64_t index) const;
  std::optional<Place> FindSymbol(Place in_block) const;
  int FindValue(Place in_symbol) const;

  uint8_t flags_ = 0;
  uint8_t const_value_ = 0;
  // Base-2 logarithms of the bytes in a block and of the values to an entry of the index table.
  int block_size_ = 0;
  int idx_bits_ = 0;
  uint64_t index_entries_ = 0;
  uint64_t blocks_ = 0;
  // The last entry of the index table may point past the last value, into blocks that have only a
  // size.
  uint64_t sized_blocks_ = 0;

  int min_len_ = 0;
  std::vector<CodeLength> code_lengths_;  // From `min_len_` up.
  std::vector<uint8_t> sym_len_;          // The length of each symbol's run, less one.
  Bytes sym_pat_;

  Bytes index_table_;
  Bytes size_table_;
  // From the first block to the end of the file, as reading a block's last code looks beyond it.
  Bytes data_;
};

}  // namespace tyxlab::syzygy
