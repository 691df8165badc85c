/*
 * Reads the header of a compressed sub-table, then decodes single values from it on demand.
 * setup_pairs() has to run first, since the counts it sets tell the area readers how many bytes to
 * take. A lookup narrows a place in three steps: FindBlock() turns the index into a block and an
 * offset, FindSymbol() turns those into a symbol, and FindValue() walks down that symbol's pairs.
 */
#include "syzygy/pairs.h"

#include <limits>

#include "utils/exception.h"

namespace tyxlab::syzygy {
namespace {

// An entry of the index table is a 32-bit block number and a 16-bit offset in that block.
constexpr size_t kIndexEntryBytes = 6;
// An entry of the size table is the number of values in a block, less one.
constexpr size_t kSizeEntryBytes = 2;
// A symbol is two halves of 12 bits.
constexpr size_t kSymbolBytes = 3;
constexpr uint32_t kNoPair = 0xfff;
constexpr int kMaxSymLen = std::numeric_limits<uint8_t>::max();

constexpr size_t kBlocksAlignment = 64;
constexpr int kMaxLogSize = 32;
// A code has to fit into eight bytes wherever in the first of them it starts.
constexpr int kMaxCodeLength = 64 - 7;

}  // namespace

void PairsData::setup_pairs(ByteReader* reader, uint64_t size) {
  flags_ = reader->Read8();
  // The header of a constant sub-table ends after this value. The counts stay zero, so the index
  // and size readers take nothing for it.
  if (is_constant()) {
    const_value_ = reader->Read8();
    return;
  }
  block_size_ = reader->Read8();
  idx_bits_ = reader->Read8();
  if (block_size_ > kMaxLogSize || idx_bits_ == 0 || idx_bits_ > kMaxLogSize) {
    throw Exception("Tablebase file has an impossible block size or index spacing.");
  }
  // Rounds up, so that a partial last range gets an entry too: 1000 values at 8 bits give (999 >>
  // 8) + 1 = 4.
  index_entries_ = ((size - 1) >> idx_bits_) + 1;
  const uint32_t extra_blocks = reader->Read8();
  blocks_ = reader->Read32();
  sized_blocks_ = blocks_ + extra_blocks;
  ReadCodeLengths(reader);
  ReadSymbols(reader);
}

void PairsData::ReadCodeLengths(ByteReader* reader) {
  const int max_len = reader->Read8();
  min_len_ = reader->Read8();
  // A length of zero would make FindSymbol() shift a 64-bit number by 64, which is undefined.
  if (min_len_ == 0 || min_len_ > max_len || max_len > kMaxCodeLength) {
    throw Exception("Tablebase file has impossible code lengths.");
  }
  code_lengths_.resize(max_len - min_len_ + 1);
  for (CodeLength& length : code_lengths_) length.first_symbol = reader->Read16();

  // The longest codes start at zero, which ends every search for a code's length.
  uint64_t lowest_code = 0;
  // The difference of two first symbols is the number of codes of the longer length, and halving
  // drops the last bit. With lengths 1 and 2 and first symbols 2 and 0, the codes 00 and 01 are
  // taken, so length 1 starts at (0 + 2 - 0) / 2 = 1, with the base 1 << 63.
  for (int i = max_len - min_len_ - 1; i >= 0; --i) {
    CodeLength& length = code_lengths_[i];
    lowest_code = (lowest_code + length.first_symbol - code_lengths_[i + 1].first_symbol) / 2;
    length.base = lowest_code << (64 - min_len_ - i);
  }
}

void PairsData::ReadSymbols(ByteReader* reader) {
  const uint32_t count = reader->Read16();
  sym_pat_ = reader->Take(count * kSymbolBytes);
  reader->Align(2);
  sym_len_.resize(count);
  std::vector<bool> known(count);
  for (uint32_t symbol = 0; symbol < count; ++symbol) calc_symLen(symbol, 0, &known);
}

// Checks both halves of a pair against the table on the way, so FindValue() can follow them
// unchecked. `known` spares a pair that several symbols share a second walk.
int PairsData::calc_symLen(uint32_t symbol, int depth, std::vector<bool>* known) {
  // Each level of pairs lengthens the run, so the limit on runs also catches a cycle.
  if (symbol >= sym_len_.size() || depth > kMaxSymLen) {
    throw Exception("Tablebase file has a symbol that leads to no value.");
  }
  if (!(*known)[symbol] && RightOf(symbol) != kNoPair) {
    const int length = calc_symLen(LeftOf(symbol), depth + 1, known) +
                       calc_symLen(RightOf(symbol), depth + 1, known) + 1;
    if (length > kMaxSymLen) throw Exception("Tablebase file has a symbol of too many values.");
    sym_len_[symbol] = length;
    (*known)[symbol] = true;
  }
  return sym_len_[symbol];
}

void PairsData::ReadIndexTable(ByteReader* reader) {
  index_table_ = reader->Take(index_entries_ * kIndexEntryBytes);
}

void PairsData::ReadSizeTable(ByteReader* reader) {
  size_table_ = reader->Take(sized_blocks_ * kSizeEntryBytes);
}

void PairsData::ReadBlocks(ByteReader* reader) {
  if (is_constant()) return;
  reader->Align(kBlocksAlignment);
  data_ = reader->Rest();
  reader->Take(blocks_ << block_size_);
}

// The halves share the middle byte: 34 12 ab in hexadecimal holds 234 on the left and ab1 on the
// right.
uint32_t PairsData::LeftOf(uint32_t symbol) const {
  return LoadLittleEndian<uint16_t>(&sym_pat_[symbol * kSymbolBytes]) & 0xfff;
}

uint32_t PairsData::RightOf(uint32_t symbol) const {
  return LoadLittleEndian<uint16_t>(&sym_pat_[symbol * kSymbolBytes + 1]) >> 4;
}

std::optional<int> PairsData::decompress_pairs(uint64_t index) const {
  if (is_constant()) return const_value_;
  const std::optional<Place> in_block = FindBlock(index);
  if (!in_block) return std::nullopt;
  const std::optional<Place> in_symbol = FindSymbol(*in_block);
  if (!in_symbol) return std::nullopt;
  return FindValue(*in_symbol);
}

std::optional<PairsData::Place> PairsData::FindBlock(uint64_t index) const {
  const auto values_in = [this](uint64_t block) {
    return int64_t{LoadLittleEndian<uint16_t>(&size_table_[block * kSizeEntryBytes])} + 1;
  };
  // An entry gives the place of the value in the middle of its range.
  const uint8_t* entry = &index_table_[(index >> idx_bits_) * kIndexEntryBytes];
  const int64_t range = int64_t{1} << idx_bits_;
  uint64_t block = LoadLittleEndian<uint32_t>(entry);
  // With 16 values to an entry, index 35 uses entry 2 and lies 3 - 8 = -5 from its middle. If the
  // entry says block 7, offset 2, the sum is -3, and stepping back over a block 6 of 10 values
  // gives offset 7 there.
  int64_t offset =
      LoadLittleEndian<uint16_t>(entry + 4) + static_cast<int64_t>(index & (range - 1)) - range / 2;
  // Equality may pass, as the walk back steps down before it reads a size.
  if (block > sized_blocks_) return std::nullopt;

  while (offset < 0 && block > 0) offset += values_in(--block);
  while (block < blocks_ && offset >= values_in(block)) offset -= values_in(block++);
  if (offset < 0 || block >= blocks_) return std::nullopt;
  return Place{block, static_cast<uint32_t>(offset)};
}

std::optional<PairsData::Place> PairsData::FindSymbol(Place in_block) const {
  const Bytes codes = data_.subspan(in_block.holder << block_size_);
  uint32_t offset = in_block.offset;
  for (size_t bit = 0; bit / 8 + sizeof(uint64_t) <= codes.size();) {
    // Shifts out the bits already used. At least 57 real bits remain, enough for the longest code.
    const uint64_t window = BigEndian64(&codes[bit / 8]) << (bit % 8);
    int i = 0;
    while (window < code_lengths_[i].base) ++i;
    const int length = min_len_ + i;
    const uint64_t symbol =
        code_lengths_[i].first_symbol + ((window - code_lengths_[i].base) >> (64 - length));
    if (symbol >= sym_len_.size()) break;
    if (offset <= sym_len_[symbol]) return Place{symbol, offset};
    offset -= sym_len_[symbol] + 1;
    bit += length;
  }
  return std::nullopt;
}

// The offset stays within the current run, so it is zero once a single value is reached. If the
// left half holds 3 values, offset 4 becomes 4 - 3 = 1 in the right half.
int PairsData::FindValue(Place in_symbol) const {
  auto [symbol, offset] = in_symbol;
  while (sym_len_[symbol] != 0) {
    const uint32_t left = LeftOf(symbol);
    if (offset <= sym_len_[left]) {
      symbol = left;
    } else {
      offset -= sym_len_[left] + 1;
      symbol = RightOf(symbol);
    }
  }
  return LeftOf(symbol);
}

}  // namespace tyxlab::syzygy
