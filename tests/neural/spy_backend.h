// The "spy" backend, for testing what drives a backend. It answers as "random" does, notes each
// batch that it computes, and takes these options besides:
//
//   id=1              names it in the notes
//   q_offset=0.1      is added to each value
//   policy_scale=2.0  multiplies each logit
//   fail=compute      throws "spy failed" at that stage; the others are "create" and "add"
//   moves_left=1      is the moves-left format that it declares

#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "neural/network.h"

namespace tyxlab {

struct SpiedBatch {
  int id;
  int size;

  bool operator==(const SpiedBatch&) const = default;
  friend void PrintTo(const SpiedBatch& batch, std::ostream* out) {
    *out << batch.size << " samples on " << batch.id;
  }
};

// The batches that spies have computed since the last call.
std::vector<SpiedBatch> TakeSpiedBatches();

// Builds a backend as a mode does from its options.
std::unique_ptr<Network> LoadBackend(const std::string& name, const std::string& options = "",
                                     const std::string& weights = "");

// The start position, made distinct by its fifty-move counter.
InputPlanes NumberedPlanes(int number);

// A computed batch of NumberedPlanes from `first` on.
std::unique_ptr<NetworkComputation> ComputeBatch(Network& network, int size, int first = 0);

// Q, D, M and three logits of each sample.
std::vector<float> ReadResults(const NetworkComputation& computation);

}  // namespace tyxlab
