/*
 * Encodes games given as a FEN and moves into input planes and compares them as text, so that
 * expected values read as squares. The first 104 planes are 8 slots of 13, one slot per position
 * going back from the current one: our six kinds of piece, their six and a repetition plane. The
 * last 8 hold castling, en passant, side to move and counters, depending on the format. Further
 * tests pin down hashes of all planes, the refusal of unknown formats and the way back through
 * PlanesToFen.
 */
#include "neural/encoder.h"

#include <gmock/gmock.h>

#include "neural/decoder.h"
#include "neural/spy_backend.h"
#include "support/chess.h"
#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using enum FillEmptyHistory;

constexpr const char* kStart = ChessBoard::kStartposFen;
constexpr char kEndgame[] = "4k3/8/8/8/8/8/4P3/4K3 w - - 5 9";
// The en-passant right exists without any game before it, so the encoder has to work out the
// double step from the FEN.
constexpr char kEnPassant[] = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 9";

InputPlanes Encode(int format, const PositionHistory& game, FillEmptyHistory fill = NO,
                   int* transform = nullptr) {
  return EncodePositionForNN(static_cast<InputFormat>(format), game, kMoveHistory, fill, transform);
}

// Describes the mask alone and ignores the plane's value. Squares are joined without a separator,
// so "g1h8" means two squares, and an empty mask gives "-", which keeps the words countable.
std::string Squares(const InputPlane& plane) {
  if (plane.mask == UINT64_MAX) return "all";
  std::string names;
  for (const BoardSquare square : BitBoard(plane.mask)) names += square.as_string();
  return names.empty() ? "-" : names;
}

// The squares of every `stride`-th plane in a range.
std::string Squares(const InputPlanes& planes, int begin, int end, int stride = 1) {
  std::vector<std::string> words;
  for (int i = begin; i < end; i += stride) words.push_back(Squares(planes.at(i)));
  return StrJoin(words, " ");
}

TEST(Encoder, ShowsEverySlotFromTheMoversSide) {
  const InputPlanes planes = Encode(1, PlayGame("2bqk1nr/p7/8/8/8/8/7P/RN1QKB2 w - - 0 1", "h2h3"));
  ASSERT_EQ(planes.size(), 112u);
  // Black is to move after h2h3, so the ranks are flipped: the black pawn on a7 appears as a2 and
  // the white one on h3 as h6.
  EXPECT_EQ(Squares(planes, 0, 13), "a2 g1 c1 h1 d1 e1 h6 b8 f8 a8 d8 e8 -");
  // The slot before shows White's turn but is still seen from Black's side, with the pawn back on
  // h2, shown as h7.
  EXPECT_EQ(Squares(planes, 13, 26), "a2 g1 c1 h1 d1 e1 h7 b8 f8 a8 d8 e8 -");
}

TEST(Encoder, ShowsRightsAndCountersAsEachFormatAsks) {
  // Black may castle with the rooks on b8 and g8, White with the one on h1. Format 1 fills a whole
  // plane per right. The later ones mark the rooks, queenside in plane 104 and kingside in 105, so
  // g1h8 holds a rook of each side.
  const PositionHistory game = PlayGame("1r2k1r1/8/8/8/3Pp3/8/8/2R1K2R b Hgb d3 37 40");
  const struct {
    int format;
    const char* planes;
    float rule50;
  } kCases[] = {
      {1, "all all - all all all - all", 37.0f},  {2, "b1 g1h8 - - all all - all", 37.0f},
      {3, "b1 g1h8 - - d8 all - all", 37.0f},     {4, "b1 g1h8 - - d8 all - all", 0.37f},
      {5, "b1 g1h8 - - d8 all - all", 0.37f},     {132, "b1 g1h8 - - d8 all all all", 0.37f},
      {133, "b1 g1h8 - - d8 all all all", 0.37f},
  };
  for (const auto& [format, expected, rule50] : kCases) {
    const InputPlanes planes = Encode(format, game);
    EXPECT_EQ(Squares(planes, 104, 112), expected) << format;
    // From format 4 on, the counter is divided by 100, which turns 37 into 0.37.
    EXPECT_EQ(planes[109].value, rule50) << format;
  }
}

TEST(Encoder, WalksBackAsFarAsFormatAndFillAllow) {
  // Each of these is an offset within a slot; a stride of 13 follows the same plane through the 8
  // slots.
  constexpr int kOurPawns = 0, kOurKing = 5, kTheirPawns = 6, kRepeated = 12;
  // After these eight moves, the positions two, three and four plies back have each occurred
  // before, which is why the repetition plane is set in slots 2 to 4.
  constexpr char kShuffle[] = "e1f1 e8f8 f1e1 f8e8 e1f1 e8f8 f1g1 f8g8";
  const struct {
    int format;
    FillEmptyHistory fill;
    const char *fen, *moves;
    int plane;
    const char* slots;
  } kCases[] = {
      {1, NO, kEndgame, "", kOurKing, "e1 - - - - - - -"},
      {1, FEN_ONLY, kEndgame, "e1f1", kTheirPawns, "e7 e7 e7 e7 e7 e7 e7 e7"},
      {1, FEN_ONLY, kStart, "e2e4", kOurKing, "e1 e1 - - - - - -"},
      {1, ALWAYS, kStart, "e2e4", kOurKing, "e1 e1 e1 e1 e1 e1 e1 e1"},
      {2, NO, kEndgame, kShuffle, kRepeated, "- - all all all - - -"},
      // The double step before the first position is taken back, whoever made it.
      {1, NO, kEnPassant, "", kTheirPawns, "d5 d7 - - - - - -"},
      {2, ALWAYS, kEnPassant, "e1e2", kOurPawns, "d4 d4 d2 d2 d2 d2 d2 d2"},
      // A pawn move, an en-passant right and a castling right each end a canonical history.
      {3, ALWAYS, kEndgame, "e2e3 e8f8 e1f1 f8g8", kOurKing, "f1 f1 e1 e1 - - - -"},
      {3, ALWAYS, kEnPassant, "e1f1 e8f8", kOurKing, "f1 f1 - - - - - -"},
      {4, ALWAYS, "4k3/8/8/8/8/8/4P3/4K2R w K - 5 9", "e1f1 e8f8", kOurKing, "f1 f1 - - - - - -"},
      {132, ALWAYS, kEndgame, "e1f1 e8f8", kOurKing, "f1 f1 e1 e1 e1 e1 e1 e1"},
      {5, ALWAYS, kEndgame, "e1f1 e8f8", kOurKing, "f1 - - - - - - -"},
      {133, ALWAYS, kEndgame, kShuffle, kOurKing, "g1 f1 f1 e1 - - - -"},
  };
  // FEN_ONLY fills the empty slots with the oldest position, except when that is the starting
  // position; ALWAYS fills them there too. Formats 5 and 133 show, besides the current position,
  // just those that are repetitions: kShuffle yields g1 and then f1, f1, e1, while a game without
  // repetitions leaves one slot.
  for (const auto& [format, fill, fen, moves, plane, slots] : kCases) {
    EXPECT_EQ(Squares(Encode(format, PlayGame(fen, moves), fill), plane, 104, 13), slots)
        << format << ' ' << fen << ' ' << moves;
  }
}

TEST(Encoder, TurnsTheBoardIntoTheCanonicalOrientation) {
  // The transform is a sum: 1 mirrors the files, 2 mirrors the ranks and 4 reflects in the
  // diagonal from a8 to h1, which takes h3 to f1. The first case keeps 0 because of its castling
  // right, although its king stands on b1. Pieces are read after the change from the mover's side.
  const struct {
    const char* fen;
    int transform;
    const char* rook_queen_king;
  } kCases[] = {
      {"4k2r/8/8/8/8/8/8/1K5R w k", 0, "h1 - b1"},
      {"4k3/8/1K6/8/8/8/P7/7R w", 1, "a1 - g6"},
      {"4k3/8/8/8/8/7K/8/R7 w", 4, "h8 - f1"},
      {"8/2K5/8/8/8/8/8/R3k3 b", 2, "- - e1"},
      {"8/2K5/8/8/8/8/7R/4k3 w", 3, "a7 - f2"},
      {"k6R/8/8/8/8/8/8/7K w", 4, "a1 - h1"},
      {"k7/8/8/8/8/8/8/R6K w", 0, "a1 - h1"},
      // Only the kinds of piece break the symmetry here.
      {"k7/8/8/8/8/8/7Q/6RK w", 4, "h2 g1 h1"},
  };
  for (const auto& [fen, expected, pieces] : kCases) {
    const PositionHistory game(Position(ChessBoard(fen), 0, 0));
    // Starting from -1 shows that the encoder writes the transform even when it is 0.
    int transform = -1;
    EXPECT_EQ(Squares(Encode(3, game, NO, &transform), 3, 6), pieces) << fen;
    EXPECT_EQ(transform, expected) << fen;
    Encode(2, game, NO, &transform);
    EXPECT_EQ(transform, 0) << fen;
  }
  // The king on a1 is mirrored to the other wing, and the en-passant file goes with it from d to
  // e.
  EXPECT_EQ(Squares(Encode(3, PlayGame("4k3/8/8/3pP3/8/8/8/K7 w - d6"))[108]), "e8");
}

// The random backend's value is a hash of every plane. These were computed independently.
TEST(Encoder, MatchesKnownHashesInEveryFormatAndFill) {
  const struct {
    int format;
    FillEmptyHistory fill;
    const char *fen, *moves;
    float q;
  } kCases[] = {
      {1, NO, "8/k7/8/5K2/8/8/2B4B/8 b - - 38 60", "a7b6 h2g1", -0.88166f},
      {1, FEN_ONLY, "7r/8/8/R7/8/6k1/3K4/8 b - - 12 60", "g3g4", -0.22107f},
      {1, ALWAYS, "5r2/K7/6R1/5k2/8/1N6/8/8 b - - 25 60", "f8h8 b3c5", 0.99921f},
      {2, NO, "1K1N4/8/R1k5/8/8/2n5/8/8 b - - 7 60", "c6d7", -0.41697f},
      {2, FEN_ONLY, "8/6k1/8/7R/8/N7/6K1/1n6 w - - 34 60", "h5g5", -0.58725f},
      {2, ALWAYS, "1RN5/8/8/8/8/3k4/8/3K4 w - - 23 60", "c8e7 d3c4", 0.32536f},
      {3, NO, "1r6/8/3Q4/8/k7/8/5K2/8 b - - 16 60", "b8e8 d6e5", -0.387f},
      {3, FEN_ONLY, "8/5R2/8/8/8/8/2k5/K7 w - - 33 60", "f7f2", 0.46016f},
      {3, ALWAYS, "2k5/8/6Kn/8/8/6R1/8/8 b - - 28 60", "h6g4 g3g1", 0.615f},
      {4, NO, "8/5R2/2k5/5r2/8/4K3/8/8 b - - 32 60", "f5f3 e3e4", -0.25024f},
      {4, FEN_ONLY, "8/3K4/8/8/8/8/2Q5/6k1 w - - 12 60", "c2c1 g1g2 c1c3", -0.97112f},
      {4, ALWAYS, "1r6/8/8/2B1k3/8/B7/4K3/8 b - - 27 60", "b8c8 e2d2", 0.30328f},
      {5, NO, "8/8/P2p1P2/5P2/8/3k3K/p2p1R2/2n5 w - - 1 60", "f2f4", 0.38071f},
      {5, FEN_ONLY, "5K2/8/3r4/8/5R2/2k5/8/8 w - - 11 60", "f8e8 d6e6 e8f8", -0.84637f},
      {5, ALWAYS, "8/4n3/3k4/8/4R3/8/8/4K3 w - - 8 60", "e4e6", -0.79678f},
      {132, NO, kStart, "d2d4", -0.16312f},
      {132, FEN_ONLY, "4r3/8/7K/Q7/8/7k/8/8 b - - 36 60", "e8b8", -0.12383f},
      {132, ALWAYS, "5k2/6n1/pK4P1/7p/1p1P4/7R/1P6/8 b - - 2 60", "g7f5 d4d5", 0.86833f},
      {133, NO, "4K3/8/8/2k2R2/8/8/8/8 b - - 27 60", "c5d4", 0.60816f},
      {133, FEN_ONLY, "8/8/8/r7/8/8/5k2/1RK5 b - - 35 60", "a5h5 b1b6", 0.36795f},
      {133, ALWAYS, "8/5B2/5k2/8/2B3K1/8/n7/8 b - - 26 60", "f6e5", 0.07862f},
  };
  const auto random = LoadBackend("random");
  for (const auto& [format, fill, fen, moves, q] : kCases) {
    const auto computation = random->NewComputation();
    computation->AddInput(Encode(format, PlayGame(fen, moves), fill));
    computation->ComputeBlocking();
    // The comparison is exact, so each literal has to round to the very float that the backend
    // returns.
    EXPECT_EQ(computation->GetQVal(0), q) << fen;
  }
}

TEST(Encoder, RefusesUnknownFormats) {
  const PositionHistory game = PlayGame(kStart);
  // These values lie just outside the accepted ranges, 1 to 5 and 132 to 133.
  for (const int format : {-1, 0, 6, 131, 134}) {
    const auto refusal = Raises(StrCat("Unsupported input plane encoding ", format));
    EXPECT_THAT([&] { Encode(format, game); }, refusal);
    // The planes are encoded in a valid format first, so the refusal comes from PlanesToFen.
    EXPECT_THAT([&] { PlanesToFen(Encode(1, game), static_cast<InputFormat>(format)); }, refusal);
  }
}

TEST(PlanesToFen, GivesThePositionAsTheNetworkSeesIt) {
  constexpr char kShuffled[] = "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b Bg - 5 9";
  // The last number of a decoded FEN repeats the fifty-move counter, as the planes hold no move
  // number: "7 9" comes back as "7 7". Format 4 does not tell who is to move, so the mover is
  // shown as White and b Bg becomes w Gb. In the last case, Black's king goes from a8 to a1 by the
  // change of sides and then to h1 by the mirroring, which also moves the en-passant square to e6.
  const struct {
    int format;
    const char *fen, *moves, *decoded;
  } kCases[] = {
      {1, kStart, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"},
      {1, kStart, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0"},
      {1, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 9", "", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 7"},
      {2, kEndgame, "e2e3", "4k3/8/8/8/8/4P3/8/4K3 b - - 0 0"},
      {2, kEnPassant, "", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 0"},
      {2, kShuffled, "", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b Bg - 5 5"},
      {4, kShuffled, "", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w Gb - 5 5"},
      {133, "k7/8/8/8/3Pp3/8/8/4K3 b - d3 0 9", "", "3k4/8/8/3Pp3/8/8/8/7K w - e6 0 0"},
  };
  for (const auto& [format, fen, moves, decoded] : kCases) {
    EXPECT_EQ(PlanesToFen(Encode(format, PlayGame(fen, moves)), static_cast<InputFormat>(format)),
              decoded);
  }
}

}  // namespace
}  // namespace tyxlab
