// The random and trivial backends.

#include <gmock/gmock.h>

#include <cmath>

#include "neural/encoder.h"
#include "neural/spy_backend.h"
#include "support/chess.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;

// The floats are compared exactly, so any change in how the backend derives its outputs shows up
// here.
TEST(RandomBackend, DerivesItsOutputsFromSeedAndPlanes) {
  const auto results = [](const char* options) {
    const auto computation = LoadBackend("random", options)->NewComputation();
    computation->AddInput({{0xff00, 1.0f}, {1, 0.37f}});
    computation->ComputeBlocking();
    return ReadResults(*computation);
  };
  EXPECT_THAT(results(""), ElementsAre(-0.36724f, 0.32308725f, 0, 0.1536f, 2.319f, 1.2243f));
  EXPECT_THAT(results("seed=-5,delay=1"),
              ElementsAre(0.99039f, 0.0034855462f, 0, 2.1483002f, 0.027300002f, 1.9374001f));
  EXPECT_THAT(results("uniform=true"), ElementsAre(0, 0, 0, 1, 1, 1));
}

std::unique_ptr<NetworkComputation> ComputeTrivially(const char* fen) {
  // The network dies at the end of this statement while the computation lives on. A "spy" could
  // not be used this way, since its computations refer to their network's settings.
  auto computation = LoadBackend("trivial")->NewComputation();
  computation->AddInput(EncodePositionForNN(InputFormat::INPUT_CLASSICAL_112_PLANE, PlayGame(fen),
                                            kMoveHistory, FillEmptyHistory::NO, nullptr));
  computation->ComputeBlocking();
  return computation;
}

TEST(TrivialBackend, AddsUpThePiecesFromTheirOwnersSide) {
  constexpr float kCastledInMiddlegame = -0.02206f + 0.14581f;
  constexpr float kCastledInEndgame = -0.03172f + 0.04754f;
  // Leads are those of the side to move, hence the flipped sign when black moves a queen down. The
  // last five set a king on g1 against one on e8: a queen with a rook, or with knight and bishop,
  // takes the middlegame values, while a queen with one bishop, or no queens at all, takes those
  // of the endgame.
  const std::pair<const char*, float> kLeads[] = {
      {ChessBoard::kStartposFen, 0.0f},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0.27579f},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", -0.27579f},
      {"4k3/1P1p4/8/8/8/8/8/4K3 w", 0.12969f - 0.05536f},
      {"r2qk3/8/8/8/8/8/8/R2Q2K1 w", kCastledInMiddlegame},
      {"1nbqk3/8/8/8/8/8/8/1NBQ2K1 w", kCastledInMiddlegame},
      {"r2qk3/8/8/8/8/8/8/R5K1 w", kCastledInMiddlegame - 0.27579f},
      {"2bqk3/8/8/8/8/8/8/2BQ2K1 w", kCastledInEndgame},
      {"rnb1k3/8/8/8/8/8/8/RNB3K1 w", kCastledInEndgame},
  };
  for (const auto& [fen, lead] : kLeads) {
    // A lead of one queen, 0.27579, gives tanh(1.37895), about 0.88.
    EXPECT_NEAR(ComputeTrivially(fen)->GetQVal(0), std::tanh(5 * lead), 1e-5) << fen;
  }
}

TEST(TrivialBackend, PrefersSoundMoves) {
  const auto computation = ComputeTrivially(ChessBoard::kStartposFen);
  const auto logit = [&](const char* move) {
    // Logits are read by index, so moves that are not legal in the start position, such as e7e8q,
    // can be compared too.
    return computation->GetPVal(0, Move(move).as_nn_index(0));
  };
  EXPECT_EQ(logit("e2e4"), -2.00001f);
  EXPECT_GT(logit("b1c3"), logit("b1a3"));
  EXPECT_GT(logit("f1c4"), logit("h2h4"));
  EXPECT_GT(logit("e1h1"), logit("e1f1"));
  EXPECT_GT(logit("e7e8q"), logit("e7e8r"));
  for (int index = 0; index < kPolicyOutputs; ++index) {
    // The logit of f3g1 is the floor: no index may score below it, and none above zero.
    ASSERT_GE(computation->GetPVal(0, index), logit("f3g1"));
    ASSERT_LE(computation->GetPVal(0, index), 0.0f);
  }
}

}  // namespace
}  // namespace tyxlab
