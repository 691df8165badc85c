/*
 * Turns small hand-made search trees into training records and checks the records' fields, then
 * checks how a finished game fills in its results and how rounding errors in q and d are
 * corrected. SearchedTree builds the tree and a matching outcome; a test may then change the
 * outcome or the nodes, and Record hands both to MakeRecord. The order matters, as a record shows
 * the tree and the outcome as they are when it is made. CompleteRecords and DriftCorrect are
 * tested without a tree.
 */
#include "trainingdata/trainingdata.h"

#include <algorithm>
#include <cmath>

#include "support/matchers.h"
#include "support/visits.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;

constexpr InputFormat kClassical = InputFormat::INPUT_CLASSICAL_112_PLANE;
constexpr InputFormat kCanonical = InputFormat::INPUT_112_WITH_CANONICALIZATION;

// A tree as a search might have left it.
struct SearchedTree {
  // The head gets an edge for each move, given as White sees the board, and one visit of its own.
  SearchedTree(const std::string& fen, std::initializer_list<std::pair<const char*, int>> visits) {
    tree.ResetToPosition(fen, {});
    MoveList moves;
    // The edges are told when Black is to move, while the outcome's moves below are not: those
    // stay as White sees them.
    for (const auto& [text, count] : visits) moves.emplace_back(text, tree.IsBlackToMove());
    head()->CreateEdges(moves);
    int index = 0;
    int total = 1;
    for (const auto& [text, count] : visits) {
      // A move with no visits keeps its edge but gets no node. The index still counts it, so that
      // later visits go to the right edge.
      if (count > 0) Visit(head()->GetOrSpawnNode(index), count);
      total += count;
      ++index;
    }
    // The total starts at 1 for the head's own visit: 500 + 300 + 0 + 1 makes 801. The value is
    // seen from the other side, so -0.25 here becomes a root_q of 0.25.
    Visit(head(), total, -0.25f, 0.5f, 30.0f);
    // The first move is both best and played until a test says otherwise, so the list must not be
    // empty.
    outcome.best.move = outcome.played.move = Move(visits.begin()->first);
  }

  Node* head() const { return tree.GetCurrentHead(); }

  V6TrainingData Record(InputFormat format, const CachedNNRequest* eval = nullptr) const {
    return MakeRecord(tree, outcome, eval, format, FillEmptyHistory::NO);
  }

  NodeTree tree;
  SearchOutcome outcome;
};

uint16_t IndexOf(const char* move) { return Move(move).as_nn_index(0); }

TEST(MakeRecord, HoldsTheVisitSharesAndTheValues) {
  SearchedTree searched(ChessBoard::kStartposFen, {{"e2e4", 500}, {"d2d4", 300}, {"a2a3", 0}});
  searched.outcome.best.eval = {0.375f, 0.125f, 21.0f};
  searched.outcome.played = {Move("d2d4"), {-1.0000005f, 0.0f, 22.0f}};
  const V6TrainingData record = searched.Record(kClassical);

  // Shares are taken of the 800 visits to the moves, without the head's own: 500 / 800 is 0.625. A
  // legal move that was not tried gets 0, which sets it apart from the -1 of the moves that are
  // not legal here.
  EXPECT_EQ(record.move_probabilities[IndexOf("e2e4")], 0.625f);
  EXPECT_EQ(record.move_probabilities[IndexOf("d2d4")], 0.375f);
  EXPECT_EQ(record.move_probabilities[IndexOf("a2a3")], 0.0f);
  EXPECT_EQ(std::ranges::count(record.move_probabilities, -1.0f), kPolicyMoveCount - 3);
  EXPECT_EQ(record.visits, 801);
  EXPECT_EQ(record.best_move_index, IndexOf("e2e4"));
  EXPECT_EQ(record.played_move_index, IndexOf("d2d4"));
  EXPECT_THAT((std::array{record.root_q, record.root_d, record.root_m}),
              ElementsAre(0.25f, 0.5f, 30.0f));
  EXPECT_THAT((std::array{record.best_q, record.best_d, record.best_m}),
              ElementsAre(0.375f, 0.125f, 21.0f));
  EXPECT_THAT((std::array{record.played_q, record.played_d, record.played_m}),
              ElementsAre(-1.0f, 0.0f, 22.0f));
  // Without a network evaluation its three values are NaN, as 0 would pass for a real one.
  EXPECT_TRUE(std::isnan(record.net_q) && std::isnan(record.net_d) && std::isnan(record.net_m));
  EXPECT_EQ(record.policy_divergence, 0.0f);
}

// With no visits to share out, a single legal move still gets probability 1, but two moves leave
// nothing to choose by and making the record throws.
TEST(MakeRecord, NeedsVisitsUnlessTheMoveIsForced) {
  const SearchedTree forced(ChessBoard::kStartposFen, {{"e2e4", 0}});
  EXPECT_EQ(forced.Record(kClassical).move_probabilities[IndexOf("e2e4")], 1.0f);
  const SearchedTree open(ChessBoard::kStartposFen, {{"e2e4", 0}, {"d2d4", 0}});
  EXPECT_THAT([&] { open.Record(kClassical); }, Raises("Search generated invalid data!"));
}

TEST(MakeRecord, MeasuresTheDivergenceFromTheNetworksPolicy) {
  const SearchedTree searched(ChessBoard::kStartposFen, {{"e2e4", 5}, {"d2d4", 5}});
  const struct {
    float logit_gap;
    double divergence;
  } kCases[] = {
      {0.0f, 0.0},
      {std::log(3.0f), 0.5 * std::log(0.5 / 0.75) + 0.5 * std::log(0.5 / 0.25)},
      // The prior of e^-200 is no float, but the divergence is.
      {200.0f, 100.0 + std::log(0.5)},
  };
  for (const auto& test : kCases) {
    CachedNNRequest eval{.q = 1.5f, .d = 0.25f, .m = 7.0f, .p = CachedNNRequest::PolicyEntries(2)};
    // The entries stand in the opposite order to the edges, so they have to be matched by move
    // index and not by position.
    eval.p[0] = {IndexOf("d2d4"), 2.0f};
    eval.p[1] = {IndexOf("e2e4"), 2.0f + test.logit_gap};
    const V6TrainingData record = searched.Record(kClassical, &eval);
    EXPECT_NEAR(record.policy_divergence, test.divergence, 1e-5);
    // This holds for equal policies too, where the exact divergence is 0. A record made without an
    // evaluation has exactly 0, so the two can be told apart.
    EXPECT_GT(record.policy_divergence, 0.0f);
    // A q of 1.5 is more than DriftCorrect would let through, so the network's values must arrive
    // unchanged.
    EXPECT_THAT((std::array{record.net_q, record.net_d, record.net_m}),
                ElementsAre(1.5f, 0.25f, 7.0f));
  }
}

TEST(MakeRecord, DescribesRightsAndOrientationInEachFormat) {
  constexpr char kChess960[] = "1r2k1r1/8/8/8/8/8/8/2R1K2R b Cg - 37 60";
  // Our king is on the queenside, so a canonical format mirrors the d-file onto the e-file.
  constexpr char kEnPassant[] = "1k6/8/8/8/2pP4/8/8/7K b - d3 0 1";
  const struct {
    const char* fen;
    const char* move;
    InputFormat format;
    // The eight bytes from the castling rights to the padding.
    std::array<uint8_t, 8> bytes;
  } kCases[] = {
      {ChessBoard::kStartposFen, "e2e4", kClassical, {1, 1, 1, 1, 0, 0, 0, 0}},
      {kChess960, "e8g8", kClassical, {0, 1, 1, 0, 1, 37, 0, 0}},
      {kChess960, "e8g8", InputFormat::INPUT_112_WITH_CASTLING_PLANE, {0, 64, 4, 0, 1, 37, 0, 0}},
      {kChess960, "e8g8", kCanonical, {0, 64, 4, 0, 0, 37, 128, 0}},
      {kEnPassant, "c4d3", kCanonical, {0, 0, 0, 0, 16, 0, 129, 0}},
      {"6k1/8/8/2Pp4/8/8/8/7K w - d6 0 1", "c5d6", kCanonical, {0, 0, 0, 0, 8, 0, 0, 0}},
  };
  for (const auto& test : kCases) {
    const V6TrainingData record = SearchedTree(test.fen, {{test.move, 1}}).Record(test.format);
    std::array<uint8_t, 8> bytes;
    // Reading at a fixed offset, not by field name, also catches a change in the layout of the
    // record.
    std::copy_n(reinterpret_cast<const uint8_t*>(&record) + 8272, bytes.size(), bytes.begin());
    EXPECT_EQ(bytes, test.bytes) << test.fen << " in format " << test.format;
  }
}

TEST(MakeRecord, CallsATerminalMoveProvenWhenNoOtherCanBeBetter) {
  const struct {
    GameResult best;
    // The other move: not tried, still open or known to lose.
    int other_visits;
    bool other_loses;
    bool proven;
  } kCases[] = {
      {GameResult::WHITE_WON, 0, false, true}, {GameResult::DRAW, 0, false, false},
      {GameResult::DRAW, 1, false, false},     {GameResult::DRAW, 1, true, true},
      {GameResult::BLACK_WON, 1, true, true},  {GameResult::BLACK_WON, 1, false, false},
  };
  for (const auto& test : kCases) {
    SearchedTree searched(ChessBoard::kStartposFen, {{"e2e4", 1}, {"d2d4", test.other_visits}});
    Node* const best = searched.head()->GetOrSpawnNode(0);
    best->SetTerminal(test.best, 0.0f, Node::Terminal::EndOfGame);
    if (test.other_loses) {
      searched.head()->GetOrSpawnNode(1)->SetTerminal(GameResult::BLACK_WON, 0.0f,
                                                      Node::Terminal::EndOfGame);
    }
    searched.outcome.best.eval = {best->GetWL(), best->GetD(), 1.0f};
    searched.outcome.best_is_terminal = true;
    // The value 8 is the flag for a proven best move. The subtraction gives the case's number,
    // which works because test is a reference into kCases.
    EXPECT_EQ(searched.Record(kClassical).invariance_flags, test.proven ? 8 : 0)
        << "case " << &test - kCases;
  }
}

TEST(CompleteRecords, CountsDownToTheLastEstimateAndScoresForTheSideToMove) {
  std::vector<V6TrainingData> records(3);
  records[0].input_format = kClassical;
  records[0].side_or_en_passant = 1;
  // In a canonical format that byte is an en-passant file, and says nothing of the side.
  records[1].input_format = kCanonical;
  records[1].side_or_en_passant = 1;
  records[2].input_format = kCanonical;
  records[2].invariance_flags = 128;
  records[2].best_m = 10.0f;
  // The records are read at the time of the call, so the same lambda serves after both
  // completions.
  const auto column = [&](auto field) {
    return std::array{records[0].*field, records[1].*field, records[2].*field};
  };

  CompleteRecords(records, GameResult::DRAW, /*adjudicated=*/false);
  // The last record's best_m of 10 is the estimate of what remains, and each earlier record adds
  // one ply.
  EXPECT_THAT(column(&V6TrainingData::plies_remaining), ElementsAre(12, 11, 10));
  EXPECT_THAT(column(&V6TrainingData::result_q), ElementsAre(0, 0, 0));
  EXPECT_THAT(column(&V6TrainingData::result_d), ElementsAre(1, 1, 1));
  EXPECT_THAT(column(&V6TrainingData::invariance_flags), ElementsAre(0, 0, 128));

  CompleteRecords(records, GameResult::BLACK_WON, /*adjudicated=*/true);
  // Black won, so records with Black to move get 1: the first by its side byte, the last by its
  // flag 128. The middle one is White's and gets -1.
  EXPECT_THAT(column(&V6TrainingData::result_q), ElementsAre(1, -1, 1));
  EXPECT_THAT(column(&V6TrainingData::result_d), ElementsAre(0, 0, 0));
  // Adjudication adds 32 and keeps what was there: 128 + 32 is 160.
  EXPECT_THAT(column(&V6TrainingData::invariance_flags), ElementsAre(32, 32, 160));
}

// First q is limited to -1 to 1 and a negative d becomes 0, then d is lowered until |q| + d is at
// most 1. The last warning gives the change: 1 - 0.5 - 0.6 is -0.1. An excess of about 5e-7 is
// corrected without a word.
TEST(DriftCorrect, ClampsAndWarnsOfMoreThanRounding) {
  const std::string correction = "Unexpectedly large drift correction for d based on q. ";
  const struct {
    float q, d, corrected_q, corrected_d;
    std::string warning;
  } kCases[] = {
      {0.25f, 0.5f, 0.25f, 0.5f, ""},
      {1.0000005f, 0.0f, 1.0f, 0.0f, ""},
      {1.01f, 0.0f, 1.0f, 0.0f, "Unexpectedly large drift in q 1.01\n"},
      {0.0f, -0.5f, 0.0f, 0.0f, "Unexpectedly large drift in d -0.5\n"},
      {1.0f, 0.2f, 1.0f, 0.0f, correction + "-0.2\n"},
      {-0.5f, 0.6f, -0.5f, 0.5f, correction + "-0.1\n"},
  };
  for (const auto& test : kCases) {
    std::pair<float, float> corrected;
    EXPECT_EQ(StderrOf([&] { corrected = DriftCorrect(test.q, test.d); }), test.warning);
    EXPECT_EQ(corrected.first, test.corrected_q);
    EXPECT_NEAR(corrected.second, test.corrected_d, 1e-7);
  }
  // NaN passes through the limits, so a missing value stays recognisable. It equals nothing,
  // itself included, hence isnan.
  EXPECT_TRUE(std::isnan(DriftCorrect(NAN, 0.5f).first));
}

}  // namespace
}  // namespace tyxlab
