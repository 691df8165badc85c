/*
 * Registers each table that has a WDL file under both of its material keys, and opens a file when
 * a probe first wants it. probe_table() finds the entry by key, has EnsureReady() open the file if
 * need be, and passes the board on to the table. The hash and the list of entries stay fixed after
 * construction, so lookups need no lock; what changes later is guarded by each file's atomic
 * state.
 */
#include "syzygy/registry.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "utils/exception.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using syzygy::TableKind;
using syzygy::TableValue;

// By TableKind. DTM files are counted but never read, so they have no kind.
constexpr std::array<std::string_view, 2> kSuffix = {".rtbw", ".rtbz"};
constexpr std::string_view kDtmSuffix = ".rtbm";

std::string_view SuffixOf(TableKind kind) { return kSuffix[static_cast<int>(kind)]; }

// There are 1511 tables of at most two keys each, so some slots always stay free.
constexpr int kHashBits = 12;

// A file ends with a checksum of 16 bytes, after data that is padded to a multiple of 64.
bool HasWholeLength(syzygy::Bytes file) { return file.size() % 64 == 16; }

void ReportCorrupt(const std::string& path) { LOG_STDERR << "Corrupt tablebase file " << path; }

}  // namespace

SyzygyTablebaseImpl::SyzygyTablebaseImpl(const std::string& paths) : tb_hash_(1 << kHashBits) {
  if (paths.empty() || paths == "<empty>") return;
  paths_ = StrSplit(paths, ":");
  for (const std::string& name : syzygy::AllTableNames()) init_tb(name);
  LOG_STDERR << "Found " << entries_.size() << " WDL, " << num_dtm_ << " DTM and " << num_dtz_
             << " DTZ tablebase files.";
}

// Without a WDL file, the other kinds are neither counted nor registered.
void SyzygyTablebaseImpl::init_tb(const std::string& name) {
  const auto exists = [&](std::string_view suffix) { return !name_for_tb(name, suffix).empty(); };
  if (!exists(SuffixOf(TableKind::kWdl))) return;

  BaseEntry& entry = entries_.emplace_back(name);
  if (exists(kDtmSuffix)) ++num_dtm_;
  if (exists(SuffixOf(TableKind::kDtz))) {
    ++num_dtz_;
  } else {
    // Spares later probes the lock and a search of the directories.
    entry.file(TableKind::kDtz).state = TableFile::State::kUnusable;
  }
  max_cardinality_ = std::max(max_cardinality_, entry.material.num);
  // Either side may be to move, so both keys lead to the entry. For symmetric material they are
  // equal, and the second write repeats the first.
  for (const uint64_t key : {entry.material.key, entry.material.mirrored_key}) {
    FindSlot(key) = {.key = key, .ptr = &entry};
  }
}

std::string SyzygyTablebaseImpl::name_for_tb(const std::string& name,
                                             std::string_view suffix) const {
  for (const std::string& directory : paths_) {
    std::string path = directory + '/' + name + std::string(suffix);
    if (std::ifstream(path).is_open()) return path;
  }
  return "";
}

// Probes linearly from the top 12 bits of the key, wrapping from slot 4095 to 0. No key is ever
// removed, so reaching a free slot proves the key absent.
SyzygyTablebaseImpl::TbHashEntry& SyzygyTablebaseImpl::FindSlot(uint64_t key) {
  size_t slot = key >> (64 - kHashBits);
  while (tb_hash_[slot].ptr && tb_hash_[slot].key != key) {
    slot = (slot + 1) % (1 << kHashBits);
  }
  return tb_hash_[slot];
}

TableValue SyzygyTablebaseImpl::probe_table(const ChessBoard& board, TableKind kind, WDLScore wdl) {
  const bool bare_kings = board.occupied() == board.kings();
  if (bare_kings && kind == TableKind::kWdl) return {ProbeState::OK, WDL_DRAW};

  const uint64_t key = syzygy::MaterialKey(board);
  BaseEntry* entry = FindSlot(key).ptr;
  if (!entry || !EnsureReady(entry, kind)) return {ProbeState::FAIL};

  TableFile& file = entry->file(kind);
  // For KQvK, a bare king to move gives the mirrored key, so the second side moves. Symmetric
  // material has one key, and its side to move counts as the first.
  const bool second_side_to_move = key != entry->material.key;
  if (const auto value = file.table->Probe(board, second_side_to_move, wdl)) return *value;
  // Several threads may hit the damage at once; the exchange lets just one of them report it.
  if (file.state.exchange(TableFile::State::kUnusable) == TableFile::State::kReady) {
    ReportCorrupt(file.path);
  }
  return {ProbeState::FAIL};
}

bool SyzygyTablebaseImpl::EnsureReady(BaseEntry* entry, TableKind kind) {
  using State = TableFile::State;
  std::atomic<State>& state = entry->file(kind).state;
  if (state == State::kUnopened) {
    const std::lock_guard lock(mutex_);
    // Another thread may have opened the file while this one waited for the lock. The state is
    // stored last, so whoever reads kReady also sees the finished table.
    if (state == State::kUnopened) state = Open(entry, kind) ? State::kReady : State::kUnusable;
  }
  return state == State::kReady;
}

bool SyzygyTablebaseImpl::Open(BaseEntry* entry, TableKind kind) const {
  TableFile& file = entry->file(kind);
  file.path = name_for_tb(entry->name, SuffixOf(kind));
  if (file.path.empty()) return false;
  try {
    file.mapping.emplace(file.path);
  } catch (const Exception& error) {
    LOG_STDERR << error.what();
    return false;
  }

  const syzygy::Bytes bytes = file.mapping->bytes();
  if (!HasWholeLength(bytes)) {
    ReportCorrupt(file.path);
    return false;
  }
  if (!syzygy::HasMagic(bytes, kind)) {
    std::cerr << "Corrupted table.\n";
    LOG_FILE << "Not a tablebase file: " << file.path;
    return false;
  }
  // A throw ends here as a plain failure, so EnsureReady() marks the file unusable and the probe
  // returns FAIL.
  try {
    file.table.emplace(bytes, kind, entry->material);
    return true;
  } catch (const Exception&) {
    // The exception has left its detail in the log.
    ReportCorrupt(file.path);
    return false;
  }
}

}  // namespace tyxlab
