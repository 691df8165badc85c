/*
 * Fills the lookup tables for rooks and bishops. SetUpMagicBitboards() puts the magic numbers in
 * place and has BuildAttacksTable() cut one table per kind of piece into a block for each square.
 * FillBlock() then walks the rays for every set of blockers and stores the result at the index
 * that a later lookup computes. Two blocker sets that need different answers in one entry end the
 * build with an Exception.
 */
#include "chess/attacks.h"

#include <algorithm>

#include "utils/exception.h"

namespace tyxlab {
namespace {

// Random numbers with few bits set. Any that BuildAttacksTable() accepts will do.
constexpr SquareTable<uint64_t> kRookMagicNumbers = {{
    0x088000102088c001, 0x10c0200040001000, 0x83001041000b2000, 0x8480048008001000,
    0x2600208402001008, 0x0300020801000400, 0x2880020000800100, 0x01000c4020920100,
    0x0300800080400028, 0x8004804000802000, 0x0080808020001000, 0x0011801001080080,
    0x0000800800040080, 0x0012001802001054, 0x0284800200800100, 0x0021802051800b00,
    0x0400888008400020, 0x4020850040002100, 0x4610048020018095, 0x0009010020100008,
    0x4000808004000800, 0x1010808004000200, 0x0000040008011002, 0x000002002091004c,
    0x0050400880008020, 0x0080802100400100, 0x0030100080200080, 0x0030100080800800,
    0x4000500500080100, 0x8003000900028400, 0x0000810400108802, 0x0100006200008401,
    0x5080004000802088, 0x0000201000404000, 0x0001846004801000, 0x0000801001804801,
    0x1008800400800800, 0x8110800200800400, 0x300200084200158c, 0x1002040082000041,
    0x000040028e288000, 0x0210044020044000, 0x000c110020010044, 0x000410010021000a,
    0x200b000408030010, 0x1023000400030008, 0x1400100208840001, 0x010000a408420001,
    0x0040085020800080, 0xa42040018b122100, 0x6444100020008480, 0x0832080080500280,
    0x3000040008008080, 0x0242000280040080, 0x8200100108020400, 0x2800428104440600,
    0x00008001092050c1, 0x0084144001042081, 0x8509002000084011, 0x2811042009100101,
    0x0802000804102002, 0x0202008110480402, 0x0001080090020124, 0x0004002084010042,
}};

constexpr SquareTable<uint64_t> kBishopMagicNumbers = {{
    0x0008201802242020, 0x0021040424806220, 0x4006360602013080, 0x04080b4100680040,
    0x0008484009820210, 0x0842020221200503, 0x8802122a22400004, 0x4180210802100222,
    0x0604040802780200, 0x2802500448408220, 0x1080161823010000, 0x000008a08a044800,
    0x0010111040200108, 0x0002211008044200, 0x000080410420a000, 0x0820004412019000,
    0x8588004009410402, 0x0010004404080050, 0x0021049004008110, 0x000800008200400c,
    0x0050104a02100031, 0x2044100a01040100, 0x0006012402120288, 0x0042000248420810,
    0x000c60103420c400, 0x3048028008020800, 0x2004100011004086, 0x0021080001004100,
    0x2011001081004000, 0x40040100029008a4, 0x1100840080840444, 0xc201004042004408,
    0x2a41104072080920, 0x580cc23000201400, 0x0404040412020020, 0x0810120180080280,
    0x0108100820040020, 0x0f08120121041001, 0x02822200480c0441, 0x4082020034404400,
    0x00a4040440000404, 0x0048480210810900, 0x10c100805000010a, 0x1428402218008400,
    0x0401102012400201, 0x0041200800801041, 0x0148118c04180880, 0x0282408d1a004100,
    0x0002010420040802, 0x0187041504020100, 0x0000020084310000, 0x0081041084040480,
    0x0091014008220040, 0x1000400204470400, 0x30409208420e8100, 0x0010140880920908,
    0x4001440215900400, 0x00240b044210050a, 0x4000000084008880, 0x0001041000840440,
    0x0002000030603603, 0x204000200c900290, 0x2440a004a4080044, 0x14200800a8024049,
}};

// Each square takes one entry for every subset of its mask.
std::array<BitBoard, 102400> rook_attacks_table;
// The blocks fill this exactly: 4 squares with 64 entries, 44 with 32, 12 with 128 and 4 with 512
// make 5248.
std::array<BitBoard, 5248> bishop_attacks_table;

// The squares on which a piece would shorten a ray from `from`.
BitBoard BlockingSquares(BoardSquare from, std::span<const Direction> directions) {
  // Puts a lone piece on each square of the rays and keeps the squares where that changes the
  // result. The last square of a ray drops out, as it is reached either way: a rook on a1 has 14
  // squares, of which a8 and h1 go, leaving 12.
  const BitBoard rays = WalkRays(from, directions, BitBoard());
  BitBoard blocking;
  for (const BoardSquare square : rays) {
    if (WalkRays(from, directions, BitBoard(square)) != rays) blocking.set(square);
  }
  return blocking;
}

void FillBlock(BoardSquare from, std::span<const Direction> directions, const MagicParams& magic,
               std::span<BitBoard> block) {
  // An attack set is never empty, so an empty entry is a free one.
  std::fill(block.begin(), block.end(), BitBoard());
  // Counting down within the mask visits each of its subsets.
  for (BitBoard occupied = magic.mask;; occupied = BitBoard(occupied.bits() - 1) & magic.mask) {
    const BitBoard attacks = WalkRays(from, directions, occupied);
    BitBoard& entry = block[magic.IndexOf(occupied)];
    // Two subsets may share an entry if their attacks agree, as when a near piece hides a farther
    // one.
    if (!entry.empty() && entry != attacks) throw Exception("Invalid magic number!");
    entry = attacks;
    // The empty set comes last: a mask of 1010 in binary gives 1010, 1000, 0010 and 0000. Going on
    // would wrap round to the full mask.
    if (occupied.empty()) return;
  }
}

}  // namespace

// Until the setup has run, attacks_table is null and a lookup would read through it.
constinit SquareTable<MagicParams> rook_magic_params;
constinit SquareTable<MagicParams> bishop_magic_params;

// Squares take their blocks from the front of `table` in ascending order, so it must have room for
// the blocks of all 64.
void BuildAttacksTable(SquareTable<MagicParams>& params, std::span<BitBoard> table,
                       std::span<const Direction> directions) {
  for (const BoardSquare from : kAllSquares) {
    MagicParams& magic = params[from];
    magic.mask = BlockingSquares(from, directions);
    // Keeps as many top bits of the product as the mask has squares. A rook on a1 has 12, so the
    // shift is 52 and the index runs from 0 to 4095.
    magic.shift = static_cast<uint8_t>(64 - magic.mask.count());
    magic.attacks_table = table.data();
    const size_t block_size = size_t{1} << magic.mask.count();
    FillBlock(from, directions, magic, table.first(block_size));
    table = table.subspan(block_size);
  }
}

// The magic numbers go in first, because the build already indexes with them. Running this again
// clears and refills the tables, so no other thread may be looking up attacks meanwhile.
void SetUpMagicBitboards() {
  for (const BoardSquare square : kAllSquares) {
    rook_magic_params[square].magic_number = kRookMagicNumbers[square];
    bishop_magic_params[square].magic_number = kBishopMagicNumbers[square];
  }
  BuildAttacksTable(rook_magic_params, rook_attacks_table, kRookDirections);
  BuildAttacksTable(bishop_magic_params, bishop_attacks_table, kBishopDirections);
}

}  // namespace tyxlab
