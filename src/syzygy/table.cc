/*
 * Reads a tablebase file in one pass and then answers probes from it. The constructor walks the
 * file with a single reader, and each stage covers all sub-tables before the next begins, so the
 * order of the calls is the layout of the file. A probe picks the sub-table for the board, turns
 * the board into an index, decompresses the number stored there and decodes it as a WDL or a DTZ
 * value. Probing changes no member.
 */
#include "syzygy/table.h"

#include "utils/exception.h"

namespace tyxlab::syzygy {
namespace {

// In the flags of a WDL file: it holds both sides to move.
constexpr uint8_t kSplitFlag = 1;

// The flags of a DTZ sub-table.
constexpr uint8_t kSecondSideFlag = 1;
constexpr uint8_t kMappedFlag = 2;
constexpr uint8_t kExactWinsFlag = 4;
constexpr uint8_t kExactLossesFlag = 8;
constexpr uint8_t kWideMapFlag = 16;

// By WDL value + 2: the DTZ map of a result, and the flag without which its values are halved.
constexpr std::array kWdlToMap = {1, 3, 0, 2, 0};
// The zeros match no flag, so results other than a plain win or loss are doubled whatever the
// sub-table says.
constexpr std::array<uint8_t, 5> kPAFlags = {kExactLossesFlag, 0, 0, 0, kExactWinsFlag};

size_t MapEntryBytes(uint8_t flags) { return flags & kWideMapFlag ? 2 : 1; }

// Only the low byte counts: 0 to 4 become -2 to 2, and 5 or more is no result, which marks the
// file as corrupt.
std::optional<TableValue> DecodeWdl(int stored) {
  const int value = (stored & 0xff) + WDL_LOSS;
  if (value > WDL_WIN) return std::nullopt;
  return TableValue{ProbeState::OK, value};
}

}  // namespace

bool HasMagic(Bytes file, TableKind kind) {
  return file.size() >= sizeof(uint32_t) &&
         LoadLittleEndian<uint32_t>(file.data()) == kMagic[static_cast<int>(kind)];
}

Table::Table(Bytes file, TableKind kind, const Material& material)
    : kind_(kind), material_(material) {
  ByteReader reader(file);
  reader.Take(sizeof(kMagic[0]));
  const uint8_t flags = reader.Read8();
  if (kind == TableKind::kWdl && (flags & kSplitFlag)) sides_ = 2;

  // Creates the sub-tables that the loops below go through. ReadDtzMaps tests their flags, so it
  // has to wait for setup_pairs.
  ReadEncodings(&reader);
  for (SubTable& sub : sub_tables_) sub.precomp.setup_pairs(&reader, sub.ei.size);
  if (kind == TableKind::kDtz) ReadDtzMaps(&reader);
  for (SubTable& sub : sub_tables_) sub.precomp.ReadIndexTable(&reader);
  for (SubTable& sub : sub_tables_) sub.precomp.ReadSizeTable(&reader);
  for (SubTable& sub : sub_tables_) sub.precomp.ReadBlocks(&reader);
}

void Table::ReadEncodings(ByteReader* reader) {
  const int pawn_files = material_.has_pawns() ? kPawnFiles : 1;
  for (int pawn_file = 0; pawn_file < pawn_files; ++pawn_file) {
    const Bytes record = reader->Take(EncodingRecordSize(material_));
    for (int side = 0; side < sides_; ++side) {
      const EncInfo info = init_enc_info(material_, record, side, pawn_file);
      sub_tables_.emplace_back().ei = info;
      // FindSubTable looks up the leading pawn in the first sub-table before it knows the pawn's
      // file, so one answer must hold for all.
      if (material_.has_pawns() && info.pieces[0] != sub_tables_[0].ei.pieces[0]) {
        throw Exception("Tablebase file disagrees with itself on whose pawns lead.");
      }
    }
  }
  reader->Align(2);
}

void Table::ReadDtzMaps(ByteReader* reader) {
  for (SubTable& sub : sub_tables_) {
    if (!(sub.precomp.flags() & kMappedFlag)) continue;
    const size_t entry_bytes = MapEntryBytes(sub.precomp.flags());
    reader->Align(entry_bytes);
    for (Bytes& map : sub.dtz_map) {
      // The count precedes its map: five wide entries take two bytes and then ten. The reader must
      // skip them although the map itself runs on.
      const size_t entries = entry_bytes == 2 ? reader->Read16() : reader->Read8();
      map = reader->Rest();
      reader->Take(entries * entry_bytes);
    }
  }
  reader->Align(2);
}

std::optional<TableValue> Table::Probe(const ChessBoard& board, bool second_side_to_move,
                                       WDLScore wdl) const {
  const SubTable* sub = FindSubTable(board, second_side_to_move);
  if (!sub) {
    if (kind_ == TableKind::kWdl) return std::nullopt;
    return TableValue{ProbeState::OTHER_SIDE_TABLE};
  }
  const std::optional<uint64_t> index =
      encode(fill_squares(board, second_side_to_move, sub->ei), sub->ei, material_);
  if (!index) return TableValue{ProbeState::FAIL};
  const std::optional<int> stored = sub->precomp.decompress_pairs(*index);
  if (!stored) return std::nullopt;
  return kind_ == TableKind::kWdl ? DecodeWdl(*stored) : DecodeDtz(*sub, *stored, wdl);
}

const Table::SubTable* Table::FindSubTable(const ChessBoard& board,
                                           bool second_side_to_move) const {
  int pawn_file = 0;
  if (material_.has_pawns()) {
    const int leading_pawn = sub_tables_[0].ei.pieces[0];
    pawn_file = LeadingPawnFile(PiecesOf(board, leading_pawn, second_side_to_move));
  }
  // With two sides, pawn file 2 starts at index 4, and index 5 is its second side.
  const SubTable* first = &sub_tables_[pawn_file * sides_];
  if (kind_ == TableKind::kWdl) {
    if (!second_side_to_move) return first;
    return sides_ == 2 ? first + 1 : nullptr;
  }
  const bool holds_second_side = first->precomp.flags() & kSecondSideFlag;
  // For symmetric material the one stored side serves both, so the flag is ignored.
  return material_.symmetric() || holds_second_side == second_side_to_move ? first : nullptr;
}

std::optional<TableValue> Table::DecodeDtz(const SubTable& sub_table, int stored, WDLScore wdl) {
  const uint8_t flags = sub_table.precomp.flags();
  // The value byte of a constant sub-table means something in a WDL file only.
  int value = sub_table.precomp.is_constant() ? 0 : stored;
  if (flags & kMappedFlag) {
    const Bytes map = sub_table.dtz_map[kWdlToMap[wdl - WDL_LOSS]];
    const size_t entry_bytes = MapEntryBytes(flags);
    const size_t offset = value * entry_bytes;
    // In a wide map, value 3 lies at offset 6 and needs 8 bytes; the check keeps a corrupt value
    // from reading past the file.
    if (offset + entry_bytes > map.size()) return std::nullopt;
    value = entry_bytes == 2 ? LoadLittleEndian<uint16_t>(&map[offset]) : map[offset];
  }
  if (!(flags & kPAFlags[wdl - WDL_LOSS])) value *= 2;
  return TableValue{ProbeState::OK, value};
}

}  // namespace tyxlab::syzygy
