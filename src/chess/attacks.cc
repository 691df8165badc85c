#include "chess/attacks.h"

#include <algorithm>

#include "utils/exception.h"

namespace tyxlab {
namespace {

// Random numbers with few bits set. Any that BuildAttacksTable() accepts will do.
constexpr SquareTable<uint64_t> kRookMagicNumbers = {{
    0x088000102088c001, 0x10c0200040001000, 0x83001041000b2000, 0x4080100008008004,
    0x02000200a0700804, 0x0480040013804200, 0x1400044210150088, 0x02000081020e4024,
    0xa952800420400180, 0x0101002080400108, 0x001c801002a00080, 0x0406003812002240,
    0x2010802800808401, 0x0400808022000400, 0x1401010002000104, 0x00020000a4094102,
    0x4030608000400092, 0x00048180200a4000, 0x880c410051002000, 0x0018008008300080,
    0x4081808008000402, 0x0446008002240080, 0x1280140010380122, 0x0010020004408401,
    0x0080008100204100, 0x2090024040016009, 0x0440200080300480, 0x0444204200120208,
    0x0000080180040080, 0x0262020080800400, 0xa400120400834810, 0x000018a600040141,
    0x5080004000402000, 0x819000600a401040, 0x1000892000801000, 0x4200080080801006,
    0x2005880080800400, 0x00a0806400800200, 0x0005581004000122, 0x9809008142000104,
    0x5002400181608000, 0x0401600040008080, 0x0a88410020010011, 0x0005002010010008,
    0x0200080011010005, 0x0010840006008080, 0x00420802011400d0, 0x0004940180420001,
    0x4040204000800080, 0x0500a00240008880, 0x8200801006200380, 0x0001681200c32200,
    0x2200802400280080, 0x290600042810c200, 0x4040081002214400, 0x000003c0ac011200,
    0x020bc10418800021, 0x1c89204005083081, 0x0180104900442001, 0x4010000821000c11,
    0x800100822800100d, 0x604a001004210806, 0x000a320801009044, 0x22300100c4008522,
}};

constexpr SquareTable<uint64_t> kBishopMagicNumbers = {{
    0x0008201802242020, 0x0021040424806220, 0x4006360602013080, 0x2002408100001100,
    0x2114042008015400, 0x1008410820a25024, 0x0004069410098008, 0x0001002802082420,
    0x0000200a1a084100, 0x802aa00801010120, 0x128810090200a008, 0x6010440404814480,
    0x0192060210601020, 0x0040020210244020, 0x20022c0208030802, 0x02100880453010c0,
    0x40414210100aa080, 0x1402005010020089, 0x2818001008401060, 0x0001200404068120,
    0x20060024020a0080, 0x000200244100a040, 0x000400108c090800, 0x000024108405080a,
    0x00888c284004a800, 0x100820c004240899, 0x005208004100cc00, 0x050600800800802e,
    0x8010840011802000, 0x0004810002004200, 0x10880a000100a220, 0x4544248081004d14,
    0x9851042010400800, 0x0004104200081600, 0x0000286801100080, 0x4146008020120200,
    0x0021020401120102, 0xd040811200090092, 0x0910040040090108, 0x0441005101248400,
    0x00d6100220054a00, 0x0000410820000920, 0x04010042020a4040, 0x0906004022001020,
    0x0080021040400400, 0x0640410040830100, 0x8490a24c81020414, 0x1050010200800423,
    0x4061191002208810, 0x0008920b10062000, 0x0004004104410002, 0x0830800094040110,
    0x291808300a1a00c8, 0x12c8104490042002, 0x0c41110301110004, 0x3082c2020a020000,
    0x020200c402080220, 0x0000068844100401, 0x0209000200420840, 0x0208180014840400,
    0x4000000011020204, 0x0800001050050842, 0x00c0220c01080b00, 0x0062240828230060,
}};

// Each square takes one entry for every subset of its mask.
std::array<BitBoard, 102400> rook_attacks_table;
std::array<BitBoard, 5248> bishop_attacks_table;

// The squares on which a piece would shorten a ray from `from`.
BitBoard BlockingSquares(BoardSquare from, std::span<const Direction> directions) {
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
    if (!entry.empty() && entry != attacks) throw Exception("Invalid magic number!");
    entry = attacks;
    if (occupied.empty()) return;
  }
}

}  // namespace

constinit SquareTable<MagicParams> rook_magic_params;
constinit SquareTable<MagicParams> bishop_magic_params;

void BuildAttacksTable(SquareTable<MagicParams>& params, std::span<BitBoard> table,
                       std::span<const Direction> directions) {
  for (const BoardSquare from : kAllSquares) {
    MagicParams& magic = params[from];
    magic.mask = BlockingSquares(from, directions);
    magic.shift = static_cast<uint8_t>(64 - magic.mask.count());
    magic.attacks_table = table.data();
    const size_t block_size = size_t{1} << magic.mask.count();
    FillBlock(from, directions, magic, table.first(block_size));
    table = table.subspan(block_size);
  }
}

void SetUpMagicBitboards() {
  for (const BoardSquare square : kAllSquares) {
    rook_magic_params[square].magic_number = kRookMagicNumbers[square];
    bishop_magic_params[square].magic_number = kBishopMagicNumbers[square];
  }
  BuildAttacksTable(rook_magic_params, rook_attacks_table, kRookDirections);
  BuildAttacksTable(bishop_magic_params, bishop_attacks_table, kBishopDirections);
}

}  // namespace tyxlab
