// Whole games, judged by their reports and by the training files that they leave.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "selfplay/match.h"
#include "support/chess.h"
#include "support/matchers.h"
#include "support/real_tables.h"
#include "support/training_files.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Throws if no game was reported, so the calling test fails there instead of reading past the end.
GameInfo PlayOne(const std::string& flags, const std::string& book = "") {
  return PlayMatch(flags, book).games.at(0);
}

float PlayedShare(const V6TrainingData& record) {
  return record.move_probabilities[record.played_move_index];
}

float HighestShare(const V6TrainingData& record) {
  // Moves that are not legal hold -1, so they cannot be the maximum while a legal move has a
  // share.
  return std::ranges::max(record.move_probabilities);
}

// Expects twelve planes: six kinds for the side to move, then the same six for the opponent. The
// order of both lists is therefore part of the check, with the kings on planes 5 and 11.
void ExpectPieces(const V6TrainingData& record, const ChessBoard& board, int transform) {
  int plane = 0;
  for (const BitBoard side : {board.ours(), board.theirs()}) {
    for (const BitBoard kind : {board.pawns(), board.knights(), board.bishops(), board.rooks(),
                                board.queens(), board.kings()}) {
      uint64_t mask = 0;
      for (const BoardSquare square : (side & kind)) {
        // The planes number the files of a rank the other way round. Flipping the low three bits
        // of the index does this within the rank: 0 becomes 7 and 8 becomes 15.
        mask |= uint64_t{1} << (square.Transformed(transform).index() ^ 7);
      }
      EXPECT_EQ(uint64_t{record.plane_masks[plane]}, mask) << "plane " << plane;
      ++plane;
    }
  }
}

// The position must have a legal move, since the minimum of an empty list is undefined.
void ExpectPolicy(const V6TrainingData& record, const ChessBoard& board, int transform) {
  std::vector<float> shares;
  for (const Move move : board.GenerateLegalMoves()) {
    shares.push_back(record.move_probabilities[move.as_nn_index(transform)]);
  }
  EXPECT_GE(std::ranges::min(shares), 0.0f);
  EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0), 1.0, 1e-5);
  // Legal shares were found to be non-negative, so the -1 entries must be the others: with 20
  // legal moves, all but 20 of the indices.
  EXPECT_EQ(std::ranges::count(record.move_probabilities, -1.0f), kPolicyMoveCount - shares.size());
}

void ExpectRecord(const V6TrainingData& record, const Position& position, Move played,
                  GameResult result) {
  SCOPED_TRACE(GetFen(position));
  const ChessBoard& board = position.GetBoard();
  // From format 3 on, the board may be transformed and the side to move is held in the top bit of
  // invariance_flags. Lower formats keep the side in side_or_en_passant and must show transform 0.
  const bool canonical = record.input_format >= 3;
  // The low three bits hold the transform: flags of 130, which is 128 + 2, mean transform 2 with
  // black to move.
  const int transform = record.invariance_flags & 7;
  EXPECT_EQ(record.version, 6);
  EXPECT_EQ(transform, canonical ? ChooseTransform(board) : 0);
  EXPECT_EQ(canonical ? record.invariance_flags >> 7 : record.side_or_en_passant, board.flipped());
  EXPECT_EQ(record.rule50_plies, position.GetRule50Ply());
  ExpectPieces(record, board, transform);
  ExpectPolicy(record, board, transform);
  EXPECT_EQ(record.played_move_index, played.as_nn_index(transform));
  EXPECT_FALSE(std::isnan(record.net_q));

  // This is 1, 0 or -1 from white's side, while a record takes the view of the side to move. After
  // a win by black it is -1, so black's records must hold 1 and white's -1.
  const int for_white = (result == GameResult::WHITE_WON) - (result == GameResult::BLACK_WON);
  EXPECT_EQ(record.result_q, board.flipped() ? -for_white : for_white);
  EXPECT_EQ(record.result_d, result == GameResult::DRAW);
}

// Replays the reported game beside its file, whose records it returns.
std::vector<V6TrainingData> ExpectFileAgrees(const GameInfo& game) {
  const std::vector<V6TrainingData> records = ReadRecords(game.training_file);
  // Opening plies leave no record: a game of ten moves that starts play at ply 3 has seven, and
  // the first belongs to ply 3.
  EXPECT_EQ(records.size(), game.moves.size() - game.play_start_ply);
  PositionHistory history = PlayGame(game.start_fen);
  for (int ply = 0; ply < std::ssize(game.moves); ++ply) {
    // The reported text is read against the board on which it was played, so this must come before
    // the move is appended.
    const Move move = history.Last().GetBoard().ParseLegalMove(game.moves[ply].as_string());
    // A record describes the position before its move, so it is checked while that position is
    // still the last one in the history.
    if (ply >= game.play_start_ply) {
      ExpectRecord(records.at(ply - game.play_start_ply), history.Last(), move, game.result);
    }
    history.Append(move);
  }
  // If the rules alone do not give the reported result for the final position, as after a
  // resignation, the game was adjudicated, and bit 32 must be set in each record of the file.
  const bool adjudicated = history.ComputeGameResult() != game.result;
  for (const V6TrainingData& record : records) {
    EXPECT_EQ(record.invariance_flags & 32, adjudicated ? 32 : 0);
  }
  return records;
}

TEST(Game, TrainingFilesAgreeWithTheReportedGames) {
  // The first line is resigned; the others end by the rules, and turn the board in every way.
  const std::string book = "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O *\n\n" +
                           BookFrom("8/1k6/8/8/8/5r2/2R5/6K1 b - - 70 80") +
                           BookFrom("k7/8/8/8/8/8/1Q6/1K6 w - - 70 80");
  const struct {
    uint32_t format;
    const char* flags;
  } kCases[] = {
      {1, ""},
      {2, "--reuse-tree --no-share-trees"},
      {3, "--reuse-tree --threads=2"},
      {4, ""},
      {5, ""},
      {132, ""},
      {133, "--visits=-1 --playouts=8"},
  };
  // The book has three lines, and --games=-2 is expected to give one game for each. The two
  // endings start with the fifty-move counter at 70 and no pawns, so unless a capture resets it,
  // they are drawn after 30 more plies at the latest.
  for (const auto& [format, flags] : kCases) {
    const MatchReports match = PlayMatch(
        StrCat(
            "--training --games=-2 --noise-epsilon=0.25 --nncache=100000 --resign-percentage=100 "
            "--resign-earliest-move=20 --backend-opts=input_mode=",
            format, ' ', flags),
        book);
    ASSERT_EQ(match.games.size(), 3);
    for (const GameInfo& game : match.games) {
      EXPECT_EQ(ExpectFileAgrees(game).at(0).input_format, format);
    }
  }
}

TEST(Game, EachSideFillsTheHistoryOfItsRecordsInItsOwnWay) {
  // Three plies are played, so there are three records. White fills only the slots for positions
  // that exist, one at first and three at its second move; black, told to fill always, has all
  // eight at ply 1.
  const GameInfo game = PlayOne("--training --black.history-fill=always" + kThreePlies);
  std::vector<int> filled_slots;
  for (const V6TrainingData& record : ReadRecords(game.training_file)) {
    int slots = 0;
    // A history slot spans 13 planes and has our king on its sixth, so this visits planes 5, 18
    // and so on to 96. A king is always on the board, which makes an empty plane the sign of an
    // unfilled slot.
    for (int king = 5; king < 104; king += 13) slots += record.plane_masks[king] != 0;
    filled_slots.push_back(slots);
  }
  EXPECT_THAT(filled_slots, ElementsAre(1, 8, 3));
}

TEST(Game, RecordsChess960Castling) {
  // Only castling, by which king and rook change places, gives mate.
  const std::string book = BookFrom("4rkr1/4p1p1/8/8/8/8/8/5KR1 w Gge - 0 1");
  const struct {
    int format;
    std::array<uint8_t, 4> castlings;
  } kCases[] = {{1, {0, 1, 1, 1}}, {3, {0, 1 << kFileG, 1 << kFileE, 1 << kFileG}}};
  // White may castle only kingside, black to both sides. Format 1 writes each right as 0 or 1,
  // while format 3 sets a bit for the file of the rook.
  for (const auto& [format, castlings] : kCases) {
    const GameInfo game = PlayOne(StrCat("--training --chess960 --visits=100 --temperature=0 "
                                         "--backend-opts=uniform=true,input_mode=",
                                         format),
                                  book);
    EXPECT_EQ(MovesText(game.moves), "f1g1");
    EXPECT_EQ(game.result, GameResult::WHITE_WON);
    const V6TrainingData record = ExpectFileAgrees(game).at(0);
    EXPECT_EQ((std::array{record.our_queenside_castling, record.our_kingside_castling,
                          record.their_queenside_castling, record.their_kingside_castling}),
              castlings);
    EXPECT_EQ(record.invariance_flags, 8);
    // The move mates at once: both values are a sure win, and one ply is left.
    EXPECT_THAT((std::array{record.best_q, record.played_q, record.played_m}),
                ElementsAre(1, 1, 1));
  }
}

// Immediate resignation leaves only the moves of the book in the report. The standard notation
// names the king's target square, the other one the rook's square. Setting the option for black
// alone changes the notation of white's move as well.
TEST(Game, ReportsCastlingInTheChosenNotation) {
  const std::string book = BookFrom("r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", "1. O-O O-O-O");
  EXPECT_EQ(MovesText(PlayOne("--resign-percentage=100", book).moves), "e1g1 e8c8");
  EXPECT_EQ(MovesText(PlayOne("--resign-percentage=100 --black.chess960", book).moves),
            "e1h1 e8a8");
}

TEST(Game, WithoutAPlayedMoveThereIsNoTrainingFile) {
  // The book line itself ends in mate after four plies, so nothing is left to play. The second
  // game below is resigned before its first move.
  const GameInfo mated = PlayOne("--training", "1. f3 e5 2. g4 Qh4# *\n");
  EXPECT_EQ(mated.result, GameResult::BLACK_WON);
  EXPECT_EQ(mated.play_start_ply, 4);
  EXPECT_EQ(mated.training_file, "");
  EXPECT_EQ(PlayOne("--training --resign-percentage=100").training_file, "");
}

TEST(Game, IsGivenUpUnreportedAtThePlyCap) {
  // White to move at move 225 means that 448 plies have gone, and only two more fit under the cap.
  // The moves are reported as they are made, but the game is not, and the tally counts none of
  // them.
  const MatchReports match =
      PlayMatch("--move-thinking", BookFrom("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 225"));
  EXPECT_EQ(match.best_moves.size(), 2);
  EXPECT_THAT(match.games, IsEmpty());
  ASSERT_EQ(match.tallies.size(), 1);
  EXPECT_EQ(match.tallies[0].total_moves, 0);
}

TEST(Game, LeavesTheOpeningWhereASideWantsTo) {
  const auto opening_plies = [](const std::string& flags) {
    return PlayOne("--resign-percentage=100 " + flags, "1. e4 e5 2. Nf3 *\n").play_start_ply;
  };
  // The whole line gives 3 plies. If both sides want to stop, play starts at once; if only black
  // does, white's first book move is still made.
  EXPECT_EQ(opening_plies(""), 3);
  EXPECT_EQ(opening_plies("--opening-stop-prob=1"), 0);
  EXPECT_EQ(opening_plies("--black.opening-stop-prob=1"), 1);
}

TEST(Game, APlaythroughIgnoresResignationAndReportsItsThreshold) {
  // The fifty-move counter stands at 98, so two plies without a capture end the game in a draw,
  // provided that nobody resigns first.
  const std::string book = BookFrom("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
  EXPECT_FALSE(PlayOne("--resign-percentage=100", book).resign_fp_threshold);
  const GameInfo game = PlayOne("--resign-percentage=100 --resign-playthrough=100", book);
  EXPECT_EQ(game.result, GameResult::DRAW);
  EXPECT_THAT(game.resign_fp_threshold, testing::Optional(testing::Le(0.5f)));
}

TEST(Game, RepicksRareMovesAndStartsLaterGamesFromThem) {
  // No move can reach 1000 visits in a search of 40, so any choice but the most visited move
  // counts as rare and is picked again. The positions after rejected moves become starts for later
  // games, here with certainty.
  const MatchReports match = PlayMatch(
      "--training --games=2 --visits=40 --temperature=100 --minimum-allowed-visits=1000 "
      "--discarded-start-chance=100 --resign-percentage=100 --resign-earliest-move=10");
  ASSERT_EQ(match.games.size(), 2);
  for (const V6TrainingData& record : ExpectFileAgrees(match.games[0])) {
    EXPECT_EQ(PlayedShare(record), HighestShare(record));
  }

  const MoveList& first = match.games[0].moves;
  const MoveList& second = match.games[1].moves;
  // The second game follows the first up to the rejected move, which is the last ply of its
  // opening. If they first differ at ply 5, plies 0 to 5 are opening and play starts at ply 6.
  const auto branch = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  EXPECT_EQ(match.games[1].play_start_ply, branch.first - first.begin() + 1);
}

TEST(Game, AcceptsAChoiceThatCannotChange) {
  // So much exploration spreads the visits by the priors, in which the mate does not lead. The
  // second game has cooled down to no temperature by its first move.
  for (const char* temperature : {"--temperature=0", "--temperature=1 --temp-cutoff-move=1"}) {
    // The limit of 1000 visits is out of reach here too, but without temperature another pick
    // would give the same move. The game can only go on if that move is accepted, although others
    // have more visits.
    const GameInfo game = PlayOne(
        StrCat("--training --visits=300 --cpuct=100 --minimum-allowed-visits=1000 ", temperature),
        BookFrom("6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1"));
    EXPECT_EQ(MovesText(game.moves), "a1a8") << temperature;
    const V6TrainingData record = ReadRecords(game.training_file).at(0);
    EXPECT_LT(PlayedShare(record), HighestShare(record)) << temperature;
  }
}

TEST(Game, OnlyAReusedTreeSavesPlayouts) {
  // Three plies are played and a fourth search ends in resignation, so four searches of 100 nodes
  // make 400. A reused tree brings visits that count towards the limit of --visits, but not
  // towards that of --playouts. In the last case below, the time limit has to end the search
  // first.
  const auto nodes = [](const std::string& flags) {
    return PlayMatch("--minibatch-size=1 --temperature=0 --visits=100 " + flags + kThreePlies)
        .tallies.back()
        .total_nodes;
  };
  EXPECT_LT(nodes("--reuse-tree"), 400);
  EXPECT_GE(nodes(""), 400);
  EXPECT_GE(nodes("--reuse-tree --visits=-1 --playouts=100"), 400);
  EXPECT_LT(nodes("--visits=100000 --movetime=0"), 100000);
}

TEST(Game, WinsAnEndgameFromTheTablebases) {
  const char* const directory = RealTablesDirectory();
  if (!directory) GTEST_SKIP() << kNoRealTables;
  // The visits stay at the default of 8 and the backend is random, so the search alone is a poor
  // guide to this long mate with bishop and knight.
  const GameInfo game =
      PlayOne(StrCat("--training --reuse-tree --syzygy-fast-play --syzygy-paths=", directory),
              BookFrom("8/8/8/4k3/8/8/8/KBN5 w - - 0 1"));
  EXPECT_EQ(game.result, GameResult::WHITE_WON);
  ExpectFileAgrees(game);
}

}  // namespace
}  // namespace tyxlab
