// The "trivial" backend plays recognisable chess without weights. Its value adds up what each piece
// is worth on its square, and its policy is a fixed prior for each move, whatever the position.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "chess/attacks.h"
#include "chess/move.h"
#include "neural/factory.h"
#include "neural/planes.h"
#include "neural/weightless.h"

namespace tyxlab {
namespace {

// From 0 on the edge to 3 in the middle, for a rank or a file.
constexpr int Inwardness(int line) { return std::min(line, 7 - line); }

// From 0 in a corner to 6 on the four centre squares.
constexpr int Centrality(BoardSquare square) {
  return Inwardness(square.rank()) + Inwardness(square.file());
}

// The worth of a piece on each square, seen from its own side. A pawn is worth about 0.06.
using PieceTable = SquareTable<float>;

// A rank whose values are set one by one, from file a to h.
struct TunedRank {
  int rank;
  float values[8];
};

constexpr PieceTable Tabulate(float (*rule)(BoardSquare),
                              std::initializer_list<TunedRank> tuned_ranks = {}) {
  PieceTable table;
  for (const BoardSquare square : kAllSquares) table[square] = rule(square);
  for (const TunedRank& tuned : tuned_ranks) {
    for (const BoardSquare square : BitBoard::OfRank(tuned.rank)) {
      table[square] = tuned.values[square.file()];
    }
  }
  return table;
}

// A pawn gains as it advances, and by holding the centre.
constexpr PieceTable kPawns = Tabulate(
    [](BoardSquare square) {
      if (square.rank() == kRank1 || square.rank() == kRank8) return 0.0f;
      const int advance = square.rank() - kRank3;
      const int inwardness = Inwardness(square.file());
      return 0.04f + 0.005f * advance * (advance + 1) + 0.003f * inwardness * inwardness;
    },
    {{kRank2, {0.06662f, 0.09583f, 0.06643f, 0.05536f, 0.02236f, 0.04939f, 0.09071f, 0.09352f}},
     {kRank7, {0.16155f, 0.12969f, 0.16869f, 0.17744f, 0.17258f, 0.19959f, 0.14792f, 0.15976f}}});

constexpr PieceTable kKnights =
    Tabulate([](BoardSquare square) { return 0.13f + 0.006f * Centrality(square); });

// A bishop cares less about the centre than about leaving home.
constexpr PieceTable kBishops = Tabulate([](BoardSquare square) {
  return (square.rank() == kRank1 ? 0.14f : 0.155f) + 0.002f * Centrality(square);
});

// A rook likes the middle files, which castling brings it to, and the seventh rank.
constexpr PieceTable kRooks = Tabulate([](BoardSquare square) {
  return (square.rank() == kRank7 ? 0.23f : 0.215f) + 0.004f * Inwardness(square.file());
});

constexpr PieceTable kQueens = Tabulate(
    [](BoardSquare square) { return 0.295f + 0.001f * Centrality(square); },
    {{kRank1, {0.23063f, 0.23157f, 0.25371f, 0.27579f, 0.27878f, 0.236f, 0.29552f, 0.29963f}}});

// Against a queen, the king must stay on its first rank, and on a wing. The far half of the board
// is out of reach of a king that avoids the ranks between.
constexpr PieceTable kKings = Tabulate(
    [](BoardSquare square) {
      return square.rank() >= kRank5 ? -0.035f : -0.1f - 0.015f * Inwardness(square.file());
    },
    {{kRank1,
      {0.02852f, 0.00453f, -0.05309f, -0.02416f, -0.14581f, -0.01472f, -0.02206f, 0.02207f}}});

// In the endgame it heads for the centre and the enemy's pawns.
constexpr PieceTable kKingsEndgame = Tabulate(
    [](BoardSquare square) {
      const bool among_enemy_pawns = square.rank() >= kRank5 && square.rank() <= kRank7;
      return (among_enemy_pawns ? -0.005f : -0.03f) + 0.01f * Centrality(square);
    },
    {{kRank1,
      {-0.03908f, -0.02837f, -0.02194f, -0.03649f, -0.04754f, -0.0339f, -0.03172f, 0.02852f}}});

// Favours moves that go forward, towards the centre or off the first rank, castling and queening.
float MovePrior(Move move) {
  if (move.promotion() == Move::Promotion::Queen) return -0.5f;
  if (move.promotion() != Move::Promotion::None) return -4.4f;
  const BoardSquare from = move.from();
  const BoardSquare to = move.to();
  // Castling is the king's move onto its rook.
  if (from == BoardSquare(kRank1, kFileE) && to.rank() == kRank1) {
    if (to.file() == kFileH) return -0.6f;
    if (to.file() == kFileA) return -1.2f;
  }

  float logit = -2.6f + 0.12f * (Centrality(to) - Centrality(from));
  if (to.rank() > from.rank()) logit += 0.3f;
  if (to.rank() < from.rank()) logit -= 0.3f;
  if (from.rank() == kRank1 && to.rank() > kRank1) {
    const bool is_jump = kKnightAttacks[from].test(to);
    const bool is_bishops_home = from.file() == kFileC || from.file() == kFileF;
    if (is_jump || (is_bishops_home && to.file() != from.file())) logit += 0.6f;
  }
  return logit;
}

// These moves are set one by one.
constexpr std::pair<std::string_view, float> kTunedPriors[] = {
    {"a1b1", -3.27805f},  {"a1c1", -2.55371f}, {"g1f3", -0.69842f},
    {"f3g1", -4.6416f},   {"d2d4", -1.04994f}, {"e2e4", -2.00001f},
    {"a7a8q", -1.46124f}, {"g7f8q", -0.0f},    {"g7h8q", -0.0f},
};

const std::array<float, kPolicyOutputs> kLogPolicy = [] {
  std::array<float, kPolicyOutputs> logits;
  std::transform(kIdxToMove.begin(), kIdxToMove.end(), logits.begin(), MovePrior);
  for (const auto& [move, logit] : kTunedPriors) logits[Move(move).as_nn_index(0)] = logit;
  return logits;
}();

float Worth(const PieceTable& table, BitBoard pieces) {
  float sum = 0.0f;
  for (const BoardSquare square : pieces) sum += table[square];
  return sum;
}

// Whether a side has a queen and enough beside it to keep the other king at home.
bool CanAttackKing(std::span<const InputPlane> side) {
  const int minor_pieces = BitBoard(side[kKnightPlane].mask | side[kBishopPlane].mask).count();
  return side[kQueenPlane].mask != 0 && (side[kRookPlane].mask != 0 || minor_pieces >= 2);
}

float Evaluate(std::span<const InputPlane> planes) {
  const auto ours = planes.subspan(kOurPlanes, kPlanesPerSide);
  const auto theirs = planes.subspan(kTheirPlanes, kPlanesPerSide);
  const bool middlegame = CanAttackKing(ours) || CanAttackKing(theirs);
  const PieceTable* const tables[kPlanesPerSide] = {
      &kPawns, &kKnights, &kBishops, &kRooks, &kQueens, middlegame ? &kKings : &kKingsEndgame};

  float lead = 0.0f;
  for (int kind = 0; kind < kPlanesPerSide; ++kind) {
    lead += Worth(*tables[kind], BitBoard(ours[kind].mask));
    lead -= Worth(*tables[kind], BitBoard(theirs[kind].mask).Transformed(kFlipRanksTransform));
  }
  return 2.0f / (std::exp(lead * -10.0f) + 1.0f) - 1.0f;
}

class TrivialNetworkComputation : public NetworkComputation {
 public:
  void AddInput(InputPlanes&& input) override { values_.push_back(Evaluate(input)); }
  void ComputeBlocking() override {}
  int GetBatchSize() const override { return static_cast<int>(values_.size()); }

  float GetQVal(int sample) const override { return values_[sample]; }
  float GetDVal(int /*sample*/) const override { return 0.0f; }
  float GetMVal(int /*sample*/) const override { return 0.0f; }
  float GetPVal(int /*sample*/, int policy_index) const override {
    return kLogPolicy[policy_index];
  }

 private:
  std::vector<float> values_;
};

class TrivialNetwork : public Network {
 public:
  TrivialNetwork(const std::optional<pbtyxlab::Net>& /*weights*/, const OptionsDict& options)
      : capabilities_(WeightlessCapabilities(options)) {}

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<TrivialNetworkComputation>();
  }

 private:
  const NetworkCapabilities capabilities_;
};

const NetworkFactory::Register kRegistration("trivial", MakeNetwork<TrivialNetwork>, 4);

}  // namespace
}  // namespace tyxlab
