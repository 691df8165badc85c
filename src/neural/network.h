// How the engine talks to a backend, whatever that computes with. A Network is shared by all
// threads and hands out computations; a computation is one batch, which one thread fills, computes
// once and reads.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "chess/move.h"
#include "messages/net.pb.h"

namespace tyxlab {

inline constexpr int kInputPlanes = 112;
inline constexpr int kPolicyOutputs = kPolicyMoveCount;

// One input of the network: `value` on the squares of `mask`, zero on the others.
struct InputPlane {
  uint64_t mask = 0;
  float value = 1.0f;

  bool operator==(const InputPlane&) const = default;
};

// The kInputPlanes planes of one position.
using InputPlanes = std::vector<InputPlane>;

// Writes out the value of every square, as [sample][kInputPlanes][kSquareCount].
void ExpandPlanes(std::span<const InputPlanes> samples, float* output);

struct NetworkCapabilities {
  // The encoding in which positions must reach the backend.
  pbtyxlab::NetworkFormat::InputFormat input_format{};
  // Anything but MOVES_LEFT_NONE means that GetMVal gives an estimate.
  pbtyxlab::NetworkFormat::MovesLeftFormat moves_left{};

  // Throws unless both backends take the same input. The moves-left format stays this one's.
  void Merge(const NetworkCapabilities& other);
};

// Samples count from 0 in the order they were added; their results are for the side to move.
//
// Read a sample as Q, D, M and then the policy, each in a statement of its own: record files hold
// the values in the order they were read.
class NetworkComputation {
 public:
  virtual void AddInput(InputPlanes&& input) = 0;
  // Returns when every result can be read. Call it once.
  virtual void ComputeBlocking() = 0;
  virtual int GetBatchSize() const = 0;

  // Probability of a win minus that of a loss.
  virtual float GetQVal(int sample) const = 0;
  // Probability of a draw.
  virtual float GetDVal(int sample) const = 0;
  // The logit of a move, whose index is taken under the transform that the encoder chose.
  virtual float GetPVal(int sample, int policy_index) const = 0;
  // Plies left in the game.
  virtual float GetMVal(int sample) const = 0;

  virtual ~NetworkComputation() = default;
};

// Any thread may call these at any time. A network must outlive its computations.
class Network {
 public:
  virtual const NetworkCapabilities& GetCapabilities() const = 0;
  virtual std::unique_ptr<NetworkComputation> NewComputation() = 0;
  // Called on each search thread before it evaluates anything.
  virtual void InitThread(int /*thread_index*/) {}

  virtual ~Network() = default;
};

}  // namespace tyxlab
