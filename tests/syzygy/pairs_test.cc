/*
 * Decodes a compressed table that is written out by hand, byte by byte, then damages it to see
 * what is refused. SubTable() builds the bytes, and Decompress() reads them through PairsData in
 * file order and asks for each value. Damage to the header must throw while it is read; damage to
 * the index, the sizes or the codes must cost only the values behind it, which come back as -1.
 */
#include "syzygy/pairs.h"

#include <gmock/gmock.h>

#include "support/matchers.h"
#include "syzygy/table_files.h"

namespace tyxlab::syzygy {
namespace {

// Symbol 0 (code 000) is the value 7 and symbol 1 (001) the value 0x123. Symbol 2 (01) is the pair
// of those, and symbol 3 (1) the pair of symbols 2 and 0.
constexpr int kA = 7;
// Too large for one byte, so it also fills the upper bits of a symbol's 12-bit field.
constexpr int kB = 0x123;
const std::vector<int> kValues = {kA, kB, kA, kA, kB, kA,                   // 1 000 001 000
                                  kB,                                       // 001
                                  kA, kB, kA, kB, kA, kA, kB, kA, kB, kB};  // 01 1 01 01 001

// Where the fields begin in the bytes of SubTable(). Numbers are stored low byte first, so
// kBlockCount + 3 is the highest byte of the count.
enum Offset {
  kBlockSize = 1,
  kIdxBits = 2,
  kBlockCount = 4,
  kMaxLength = 8,
  kMinLength = 9,
  kFirstSymbols = 10,
  kSymbolCount = 16,
  kSymbols = 18,
  kIndexTable = 30,
  kSizeTable = 48,
};

std::string SubTable() {
  // Three blocks of four bytes and a fourth with only a size; an index entry for each 8 values.
  std::string bytes = ByteString({0, 2, 3, 1, 3, 0, 0, 0, 3, 1, 3, 0, 2, 0, 0, 0, 4, 0});
  // Three bytes for each symbol hold two 12-bit halves. A right half of 0xfff marks a plain value;
  // otherwise the halves are the two symbols of a pair.
  bytes += ByteString({7, 0xf0, 0xff, 0x23, 0xf1, 0xff, 0, 0x10, 0, 2, 0, 0});
  // Each entry names the block and the offset of the value in the middle of its eight. The second
  // stands for value 12: blocks 0 and 1 hold 7 values, so it is at offset 5 of block 2.
  bytes += ByteString({0, 0, 0, 0, 4, 0, 2, 0, 0, 0, 5, 0, 3, 0, 0, 0, 3, 0});
  // Sizes are stored less one: 6, 1 and 10 values make the 17 of kValues, and the fourth block
  // only gives the last index entry somewhere to point.
  bytes += ByteString({5, 0, 0, 0, 9, 0, 0xff, 0xff});
  PadTo(64, &bytes);
  bytes += ByteString({0b1'000'001'0, 0, 0, 0, 0b001'00000, 0, 0, 0});
  bytes += ByteString({0b01'1'01'01'0, 0b01'000000, 0, 0});
  return bytes + std::string(16, 0);
}

// All values, with -1 for those that are refused.
std::vector<int> Decompress(const std::string& bytes) {
  ByteReader reader(BytesOf(bytes));
  PairsData pairs;
  // The areas follow each other in the bytes, so the order of these calls matters.
  pairs.setup_pairs(&reader, kValues.size());
  pairs.ReadIndexTable(&reader);
  pairs.ReadSizeTable(&reader);
  pairs.ReadBlocks(&reader);
  std::vector<int> values;
  for (size_t i = 0; i < kValues.size(); ++i) {
    values.push_back(pairs.decompress_pairs(i).value_or(-1));
  }
  return values;
}

struct Damage {
  const char* what;
  int offset;
  int byte;

  std::string Apply() const {
    std::string bytes = SubTable();
    bytes[offset] = static_cast<char>(byte);
    return bytes;
  }
};

TEST(Pairs, FindsValuesAcrossBlocksCodesAndPairs) { EXPECT_EQ(Decompress(SubTable()), kValues); }

TEST(Pairs, RefusesDamagedHeaders) {
  // The last two cases make symbols contain themselves: 3 in the left half of symbol 3, or in that
  // of symbol 2 while symbol 3 still refers to symbol 2.
  const Damage kCases[] = {
      {"blocks too large to shift", kBlockSize, 64},
      {"blocks beyond the file", kBlockSize, 20},
      {"no index spacing", kIdxBits, 0},
      {"index spacing too large to shift", kIdxBits, 64},
      {"size table beyond the file", kBlockCount + 3, 0xff},
      {"empty code", kMinLength, 0},
      {"shortest code above the longest", kMinLength, 4},
      {"code longer than a word", kMaxLength, 65},
      {"symbols beyond the file", kSymbolCount + 1, 1},
      {"pair of a missing symbol", kSymbols + 9, 4},
      {"pair of itself", kSymbols + 9, 3},
      {"pairs of each other", kSymbols + 6, 3},
  };
  for (const Damage& damage : kCases) {
    EXPECT_THROW(Decompress(damage.Apply()), Exception) << damage.what;
  }
}

TEST(Pairs, RefusesSymbolOfMoreThan256Values) {
  // Each symbol is a pair of the one before.
  const auto read_doublings = [](int count) {
    std::string bytes =
        ByteString({0, 2, 3, 0, 0, 0, 0, 0, 1, 1, 0, 0, count + 1, 0, 7, 0xf0, 0xff});
    // Both halves are i, so symbol i + 1 holds twice as many values as symbol i.
    for (int i = 0; i < count; ++i) bytes += ByteString({i, i << 4, 0});
    PadTo(2, &bytes);
    ByteReader reader(BytesOf(bytes));
    PairsData().setup_pairs(&reader, 1);
  };
  // Eight doublings make exactly 256 values, the most that is accepted; nine make 512.
  EXPECT_NO_THROW(read_doublings(8));
  EXPECT_THAT([&] { read_doublings(9); }, Raises(testing::HasSubstr("too many values")));
}

TEST(Pairs, RefusesValuesBehindDamagedAreas) {
  // Value 0 lies four before the middle that the first entry names. An offset of 0 thus leads to
  // -4, and 0xff04 leads past the three real blocks into the fourth.
  const Damage kCases[] = {
      {"block number beyond the size table", kIndexTable + 3, 0xff},
      {"offset before the first block", kIndexTable + 4, 0},
      {"offset beyond the last block", kIndexTable + 5, 0xff},
      {"code of a missing symbol", kFirstSymbols, 4},
  };
  for (const Damage& damage : kCases) {
    EXPECT_EQ(Decompress(damage.Apply()).front(), -1) << damage.what;
  }

  // Block 0 now claims 65286 values, and the entry puts value 0 at 0x7004 - 4 = 28672 within it.
  // Its four bytes cannot hold that many, so decoding has to stop at their end.
  std::string endless_block = Damage{"", kSizeTable + 1, 0xff}.Apply();
  endless_block[kIndexTable + 5] = 0x70;
  EXPECT_EQ(Decompress(endless_block).front(), -1);
}

}  // namespace
}  // namespace tyxlab::syzygy
