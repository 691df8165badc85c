// The table files at hand, found by their material.
//
// Construction only looks which files exist. A file is mapped and decoded by the first probe that
// needs it, and one that turns out to be unusable is reported then and never tried again.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "syzygy/material.h"
#include "syzygy/syzygy.h"
#include "syzygy/table.h"
#include "utils/mapped_file.h"
#include "utils/mutex.h"

namespace tyxlab {

class SyzygyTablebaseImpl {
 public:
  // Registers the tables in a colon-separated list of directories, of which the earlier win.
  explicit SyzygyTablebaseImpl(const std::string& paths);

  int max_cardinality() const { return max_cardinality_; }

  // What the table stores for this very board. A DTZ table needs to be told the position's result.
  // Any thread may call this; once the table is ready, it takes no lock and allocates nothing.
  syzygy::TableValue probe_table(const ChessBoard& board, syzygy::TableKind kind,
                                 WDLScore wdl = WDL_DRAW);

 private:
  struct TableFile {
    enum class State { kUnopened, kReady, kUnusable };

    std::atomic<State> state = State::kUnopened;
    // Written under `mutex_` before the state leaves kUnopened. They stay even if the table proves
    // corrupt later, as other threads may be reading it.
    std::string path;
    std::optional<MappedFile> mapping;
    std::optional<syzygy::Table> table;
  };

  struct BaseEntry {
    explicit BaseEntry(const std::string& table_name) : name(table_name), material(table_name) {}

    TableFile& file(syzygy::TableKind kind) { return files[static_cast<int>(kind)]; }

    const std::string name;
    const syzygy::Material material;
    std::array<TableFile, 2> files;
  };

  struct TbHashEntry {
    uint64_t key = 0;
    BaseEntry* ptr = nullptr;
  };

  void init_tb(const std::string& name);
  // The path of the first file of that name that can be opened, or an empty string.
  std::string name_for_tb(const std::string& name, std::string_view suffix) const;
  // The slot that holds the key, or the free one where it belongs.
  TbHashEntry& FindSlot(uint64_t key);

  bool EnsureReady(BaseEntry* entry, syzygy::TableKind kind);
  bool Open(BaseEntry* entry, syzygy::TableKind kind) const;

  std::vector<std::string> paths_;  // The directories to look in.
  int max_cardinality_ = 0;
  int num_dtm_ = 0;
  int num_dtz_ = 0;
  // One for each WDL file. A deque never moves its elements, which `tb_hash_` points at.
  std::deque<BaseEntry> entries_;
  std::vector<TbHashEntry> tb_hash_;
  // Held while a file is being opened.
  Mutex mutex_;
};

}  // namespace tyxlab
