// The game followed by one line from the search root. Nodes keep no positions, so a thread replays
// the moves to each leaf; consecutive leaves share most of their line, and that part is kept.

#pragma once

#include <algorithm>
#include <span>

#include "chess/position.h"

namespace tyxlab {

class LineHistory {
 public:
  explicit LineHistory(const PositionHistory& game) : positions_(game) {}

  const PositionHistory& positions() const { return positions_; }

  void Push(Move move) {
    line_.push_back(move);
    positions_.Append(move);
  }

  void Pop() {
    line_.pop_back();
    positions_.Pop();
  }

  void SetLine(std::span<const Move> line) {
    const auto fork = std::mismatch(line.begin(), line.end(), line_.begin(), line_.end()).first;
    const auto shared = static_cast<size_t>(fork - line.begin());
    while (line_.size() > shared) Pop();
    for (const Move move : line.subspan(shared)) Push(move);
  }

 private:
  PositionHistory positions_;
  MoveList line_;
};

}  // namespace tyxlab
