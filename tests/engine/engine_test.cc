// The UCI engine as an interface meets it: the real executable, over pipes.

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <algorithm>

#include "chess/position.h"
#include "support/tyx_process.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// With these, equal commands give equal searches.
const Lines kRepeatable = {"--threads=1", "--task-workers=0", "--minibatch-size=1",
                           "--max-prefetch=0", "--smart-pruning-factor=0"};

// The word that stands `offset` places after `label`.
std::string Field(const std::string& line, std::string_view label, int offset = 1) {
  // An offset above 1 reaches later values: in "wdl 400 350 250", offset 3 gives 250. If the label
  // is missing, the index lies past the end and at() throws, which fails the test.
  const Lines words = StrSplitAtWhitespace(line);
  return words.at(std::find(words.begin(), words.end(), label) - words.begin() + offset);
}

class Engine : public TyxProcess {
 public:
  explicit Engine(const Lines& flags = {}) : TyxProcess(WithBasics(flags)) {}

  struct Reply {
    std::string best_move;
    std::string last_info;
  };

  // The commands must lead to a best move, with nothing but info lines before it.
  Reply Search(const Lines& commands) {
    Send(commands);
    Reply reply;
    // The empty prefix fits whatever line comes next, so this reads one line at a time. If the
    // line that ends the loop is an error and not a best move, Field throws.
    std::string line;
    while ((line = ReadUntil("").back()).starts_with("info")) reply.last_info = line;
    reply.best_move = Field(line, "bestmove");
    return reply;
  }

  // What the commands are answered with at once, without the info lines.
  Lines Answers(const Lines& commands) {
    Send(commands);
    // The answer to "isready" marks the end of what the commands produced, so the test need not
    // wait for a silence. It is taken off again before the lines are returned.
    Lines lines = Ask({"isready"}, "readyok");
    lines.pop_back();
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("info"); });
    return lines;
  }

 private:
  static Lines WithBasics(Lines flags) {
    // The common flags go in front, so a test's own --backend or --nncache comes later on the
    // command line and replaces them.
    flags.insert(flags.begin(), {"--config=", "--weights=", "--backend=random", "--nncache=5000"});
    return flags;
  }
};

TEST(Engine, IntroducesItselfAndListsItsOptionsInOrder) {
  Engine engine;
  const Lines lines = engine.Ask({"uci"}, "uciok");
  EXPECT_THAT(lines.at(0), StartsWith("id name Tyx v0.30.0-dev+"));
  EXPECT_EQ(lines.at(1), "id author The Tyxlab Authors.");

  std::string names;
  // Skips the two id lines at the start and "uciok" at the end.
  for (size_t i = 2; i + 1 < lines.size(); ++i) names += Field(lines[i], "name") + ' ';
  EXPECT_THAT(names, AllOf(StartsWith("WeightsFile Backend BackendOptions Threads NNCacheSize "
                                      "MinibatchSize "),
                           testing::EndsWith(" SyzygyPath Ponder UCI_Chess960 UCI_ShowWDL "
                                             "UCI_ShowMovesLeft ConfigFile SmartPruningFactor "
                                             "SmartPruningMinimumBatches RamLimitMb MoveOverheadMs "
                                             "TimeManager LogFile ")));
  // Three commands but one error: the option and the "stop" without a search are accepted in
  // silence, and only "start" is refused.
  EXPECT_THAT(engine.Answers({"setoption name StrictTiming value true", "stop", "start"}),
              ElementsAre("error Not supported"));
}

TEST(Engine, FenShowsTheStoredPosition) {
  // The first "fen" comes before any position is set and shows the standard one, and "ucinewgame"
  // returns to it. The second game castles once in each notation, and its two quiet plies take "3
  // 9" to "5 10".
  EXPECT_THAT(Engine().Answers({"fen", "position startpos moves e2e4 g8f6", "fen",
                                "position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 9 moves e8g8 e1a1",
                                "fen", "ucinewgame", "fen"}),
              ElementsAre(ChessBoard::kStartposFen,
                          "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2",
                          "r4rk1/8/8/8/8/8/8/2KR3R b - - 5 10", ChessBoard::kStartposFen));
}

TEST(Engine, RefusesPositionsThatNoGameReachesAndPlaysOn) {
  const struct {
    std::string position;
    std::string message;
  } kCases[] = {
      {"startpos moves e2e5", "Bad move: e2e5"},
      {"startpos moves e2e4 e2e4 e7e5", "Bad move: e2e4"},
      {"startpos moves e1g1", "Bad move: e1g1"},
      {"startpos moves e2", "Bad move: e2"},
      {"fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Bad fen string: 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"},
  };
  Engine engine;
  for (const auto& [position, message] : kCases) {
    // The bad position stays in force, and the commands that need a position repeat its error
    // instead of using the last good one. The message names the first move that cannot be played,
    // here the second e2e4.
    EXPECT_THAT(engine.Answers({"position " + position, "fen", "go nodes 9", "go ponder"}),
                ElementsAre("error " + message, "error " + message, "error " + message));
    // A new position clears the error, and Search fails unless a best move follows.
    engine.Search({"position startpos", "go nodes 9"});
  }
}

TEST(Engine, EachGoReportsABadOptionUntilItIsMended) {
  const struct {
    std::string option;
    std::string bad;
    std::string good;
    std::string message;
  } kCases[] = {
      {"TimeManager", "fast", "legacy", "Unknown time manager: [fast]"},
      {"BackendOptions", "input_mode=77", "", "Unsupported input plane encoding 77"},
      {"WeightsFile", "missing", "", "Cannot read weights from missing"},
  };
  Engine engine;
  for (const auto& [option, bad, good, message] : kCases) {
    const std::string set = "setoption name " + option + " value ";
    // Both ways of starting afresh are tried, because neither may hide the error or clear it. Two
    // searches in a row show that the first report does not use it up.
    for (const char* start : {"position startpos", "ucinewgame"}) {
      engine.Answers({set + bad, start});
      EXPECT_THAT(engine.Answers({"go nodes 9", "go nodes 9"}),
                  ElementsAre("error " + message, "error " + message));
      // Search demands a best move, so this proves that the same process recovers once the option
      // is valid again.
      engine.Search({set + good, "go nodes 9"});
    }
  }
}

TEST(Engine, PlaysWholeGamesUnderEachTimeManager) {
  for (const std::string manager : {"legacy", "smooth", "simple", "alphazero"}) {
    Engine engine({"--backend=trivial", "--time-manager=" + manager, "--move-overhead=0",
                   "--minibatch-size=8", "--task-workers=0"});
    PositionHistory game(Position::FromFen(ChessBoard::kStartposFen));
    std::string position = "position startpos moves";
    // The clocks run down by the ply, so that the game does not depend on the machine to end.
    for (int clock = 60; game.ComputeGameResult() == GameResult::UNDECIDED; clock -= clock > 0) {
      const std::string go = StrCat("go wtime ", clock, " btime ", clock);
      const std::string move = engine.Search({position, go}).best_move;
      // Parsing against the test's own board checks that the engine's move is legal and turns
      // castling into the form that Append expects.
      ASSERT_NO_THROW(game.Append(game.Last().GetBoard().ParseLegalMove(move))) << position;
      position += ' ' + move;
    }
    // The game is over here, so a line that still arrives would be a second answer to an earlier
    // search.
    EXPECT_THAT(engine.Answers({position}), IsEmpty());
  }
}

TEST(Engine, AnInfiniteSearchAnswersOnceAndOnlyAfterStop) {
  Engine engine;
  // Waiting for an info line makes sure that the search is under way before its silence is tested.
  engine.Ask({"go infinite"}, "info");
  EXPECT_THAT(engine.Answers({}), IsEmpty());
  engine.Search({"stop"});

  // "infinite" outweighs the other limits: the 1000 nodes and the 1 ms may run out, but the best
  // move has to wait for "stop".
  EXPECT_THAT(engine.Ask({"ucinewgame", "go infinite nodes 1000 movetime 1"}, "info"),
              Each(StartsWith("info")));
  EXPECT_THAT(engine.Answers({}), IsEmpty());
  engine.Search({"stop"});
  // The search has already answered, so another "stop" must not draw a second best move.
  EXPECT_THAT(engine.Answers({"stop", "position startpos"}), IsEmpty());
}

TEST(Engine, EveryStoppedGoGetsExactlyOneBestMove) {
  Engine engine({"--minibatch-size=8"});
  for (const char* next : {"position startpos", "ucinewgame", "isready"}) {
    // Commands are sent without waiting for replies, so "stop" can arrive before the search has
    // properly begun. The second "stop" must add nothing.
    for (int i = 0; i < 5; ++i) engine.Send({"go infinite", "stop", "stop", next});
  }
  // A search that is replaced without "stop" ends in silence, and so does the last one.
  engine.Send({"go infinite", "ucinewgame", "go ponder", "position startpos", "go infinite"});
  const Outcome outcome = engine.Finish();
  EXPECT_EQ(outcome.status, 0);
  // Three follow-up commands with five rounds each make 15 stopped searches. The three started
  // afterwards are never stopped and must not add to that number.
  EXPECT_THAT(outcome.out, Contains(StartsWith("bestmove")).Times(15));
}

TEST(Engine, OptionsSetDuringASearchWaitForTheNextGo) {
  Engine engine;
  engine.Ask({"go infinite"}, "info");
  // Repeating the options many times gives them ample chance to reach the running search if they
  // were applied at once.
  for (int i = 0; i < 50; ++i) {
    engine.Send({"setoption name MultiPV value 2", "setoption name ScoreType value Q",
                 "setoption name UCI_ShowWDL value true", "setoption name Temperature value 1"});
  }
  // Reads up to the best move, so it covers the info lines written while the options were arriving
  // as well as the last ones.
  EXPECT_THAT(engine.Ask({"stop"}, "bestmove"),
              Each(Not(AnyOf(HasSubstr(" multipv "), HasSubstr(" wdl ")))));
  EXPECT_THAT(engine.Search({"go nodes 9"}).last_info,
              AllOf(HasSubstr(" multipv 2 "), HasSubstr(" wdl ")));
}

TEST(Engine, PondersAndThenHitsOrMisses) {
  // White has a bare king on a1 and one legal move in either line, so the best move shows which
  // position was searched. After h8g8 the rook on b8 guards b1 and b2 and leaves a1a2. After b8b2
  // the king can only take the rook.
  const std::string start = "position fen 1r5k/8/8/8/8/8/8/K7 b - - 0 1 moves ";
  Engine engine;
  engine.Ask({start + "h8g8", "go ponder wtime 300 btime 300"}, "info");
  // A ponder search must not answer by itself, even if its clock has run down. Only "ponderhit" or
  // "stop" may release the move.
  EXPECT_THAT(engine.Answers({}), IsEmpty());
  EXPECT_EQ(engine.Search({"ponderhit"}).best_move, "a1a2");

  engine.Ask({start + "h8g8", "go ponder wtime 300 btime 300"}, "info");
  // On a miss, "stop" still draws a best move for the abandoned search. It has to be read here, or
  // it would be taken for the answer to the next one.
  engine.Search({"stop"});
  EXPECT_EQ(engine.Search({start + "b8b2", "go wtime 300 btime 300"}).best_move, "a1b2");
  EXPECT_THAT(engine.Answers({"position startpos"}), IsEmpty());
}

TEST(Engine, PonderInfoIsSeenFromAfterThePonderMove) {
  Engine engine(kRepeatable);
  // Turns on the win, draw and loss figures, which are compared below with wins and losses
  // exchanged.
  engine.Send({"setoption name UCI_ShowWDL value true"});
  const auto [move, before] = engine.Search({"go nodes 200"});
  // The tree is complete, so the ponder search reports the same figures from the other side.
  const std::string after =
      engine.Search({"position startpos moves " + move, "go ponder nodes 200", "stop"}).last_info;

  const auto number = [](const std::string& line, const char* label, int offset = 1) {
    return std::stoi(Field(line, label, offset));
  };
  // The check needs a lopsided position. With more than 40 between wins and losses, figures that
  // were not exchanged would miss the tolerance of 20 below.
  ASSERT_GT(std::abs(number(before, "wdl", 1) - number(before, "wdl", 3)), 40) << before;
  EXPECT_NEAR(number(after, "cp"), -number(before, "cp"), 5);
  EXPECT_NEAR(number(after, "wdl", 1), number(before, "wdl", 3), 20);
  EXPECT_NEAR(number(after, "wdl", 3), number(before, "wdl", 1), 20);
  // The ponder line starts after the expected move, so its first move is the second one of the
  // earlier line.
  EXPECT_EQ(Field(after, "pv"), Field(before, "pv", 2));

  // No line of this search starts with the expected reply, so none can be shown after it.
  engine.Send({"position startpos moves e2e4 e7e5", "go ponder nodes 50 searchmoves d7d5"});
  EXPECT_THAT(engine.Ask({"stop"}, "bestmove"), Each(Not(HasSubstr(" pv "))));
}

TEST(Engine, SearchMovesRestrictTheChoiceInEitherCastlingNotation) {
  const std::string standard = "position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
  Engine engine;
  // Starts a new game for each choice, so that no tree from an earlier one can influence it.
  const auto choice = [&engine](const std::string& position, const std::string& moves) {
    return engine.Search({"ucinewgame", position, "go nodes 50 searchmoves " + moves}).best_move;
  };
  // The list may hold a move that is not legal now and may name one twice. A single legal move
  // remains, so the answer is certain whatever the network prefers.
  EXPECT_EQ(choice(standard, "e2e4 e8g8 e8g8"), "e8g8");
  EXPECT_EQ(choice(standard, "e8a8"), "e8c8");
  // A list in which no move is legal and a word that is no move at all are different errors. In
  // both cases no search starts.
  EXPECT_THAT(engine.Answers({"go searchmoves e1g1", "go searchmoves e8g8 x"}),
              ElementsAre("error No legal searchmoves.", "error Bad move: x"));

  engine.Send({"setoption name UCI_Chess960 value true"});
  // The option changes the answer to king onto rook, while the search move may still be given in
  // the two-square form.
  EXPECT_EQ(choice(standard, "e8g8"), "e8h8");
  EXPECT_EQ(choice("position fen rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1 moves b1a1", "b8a8"), "b8a8");
}

TEST(Engine, FindsMatesAtTheirDistance) {
  // Mates are counted in moves, not plies, and are negative when the side to move is the one being
  // mated. In the last position Black has only a8a7, after which the rook mates on a1.
  const struct {
    std::string fen;
    const char* best_move;
    const char* mate;
  } kCases[] = {
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "1"},
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "a1a6", "2"},
      {"k7/2K5/8/8/8/8/8/1R6 b - - 0 1", "a8a7", "-1"},
  };
  Engine engine({"--threads=1", "--smart-pruning-factor=0", "--backend-opts=uniform=true"});
  for (const auto& [fen, best_move, mate] : kCases) {
    const Engine::Reply reply = engine.Search({"position fen " + fen, "go nodes 5000"});
    EXPECT_EQ(reply.best_move, best_move);
    // The blank at the end keeps "mate 1" from also matching a longer number such as 10.
    EXPECT_THAT(reply.last_info, HasSubstr(StrCat(" score mate ", mate, ' ')));
  }
  // Black is stalemated here, so there is no move to give and the empty move stands in for it.
  EXPECT_EQ(engine.Search({"position fen 7k/5Q2/6K1/8/8/8/8/8 b", "go nodes 9"}).best_move, "a1a1");
}

TEST(Engine, ReusesTheTreeWithinAGameOnly) {
  Engine engine(kRepeatable);
  const auto nodes = [&engine](const Lines& commands) {
    return std::stoi(Field(engine.Search(commands).last_info, "nodes"));
  };
  const std::string move = engine.Search({"go nodes 300"}).best_move;
  // The position follows the engine's own choice, so the part of the tree below that move can be
  // kept. Its visits are included in the count, which is why a search limited to 1 node reports
  // more than 10.
  EXPECT_GT(nodes({"position startpos moves " + move, "go nodes 1"}), 10);
  // After "ucinewgame" the same position has to start from nothing and counts just its own node.
  EXPECT_EQ(nodes({"ucinewgame", "position startpos moves " + move, "go nodes 1"}), 1);
}

TEST(Engine, ANewNetworkStartsWithoutTheOldOnesEvaluations) {
  // Joins the score with the whole line of play, so that two networks are unlikely to look alike
  // by chance. No position is sent, so the searches run from the standard one.
  const auto verdict = [](Engine& engine, const std::string& seed) {
    const std::string info =
        engine.Search({"setoption name BackendOptions value seed=" + seed, "go nodes 100"})
            .last_info;
    return Field(info, "cp") + info.substr(info.find(" pv "));
  };
  Engine fresh(kRepeatable), used(kRepeatable);
  const std::string expected = verdict(fresh, "2");
  // Shows that the two seeds can be told apart. Without this, the next check would also pass if
  // the seed had no effect.
  EXPECT_NE(verdict(used, "1"), expected);
  // The second engine has already evaluated the same position with seed 1. A cached value or tree
  // left over from that search would make its verdict differ from that of the fresh engine.
  EXPECT_EQ(verdict(used, "2"), expected);
}

TEST(Engine, ANewGameLeavesNothingOfARunningSearchInTheCache) {
  // The delay keeps a batch on its way to the cache. Each entry shows as one per mille.
  Engine engine(
      {"--backend-opts=delay=20", "--threads=1", "--nncache=1000", "--display-cache-usage"});
  engine.Ask({"go infinite"}, "info");
  // The new search needs one evaluation, and with 1000 entries that is 1 per mille. A batch of the
  // old search that arrived after the cache was cleared would raise the figure.
  EXPECT_EQ(Field(engine.Search({"ucinewgame", "go nodes 1"}).last_info, "hashfull"), "1");
}

TEST(Engine, SurvivesACacheThatCannotBeAllocated) {
#if !defined(__linux__) || defined(TYX_SANITIZED)
  GTEST_SKIP() << "Needs a limit on the address space, and an allocator that reports failure.";
#endif
  rlimit former;
  getrlimit(RLIMIT_AS, &former);
  // Lowers only the soft limit, to 32 GiB or the present value if that is smaller. The hard limit
  // stays, since a process without privileges could not raise it again.
  const rlimit lowered = {std::min(former.rlim_cur, rlim_t{32} << 30), former.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  // The engine process inherits the limit that is in force when it starts, so it must be created
  // between the two calls. The test's own limit is restored straight after.
  Engine engine;
  setrlimit(RLIMIT_AS, &former);

  // Two commands give one error, and the process must live on to take the smaller size below.
  EXPECT_THAT(engine.Answers({"setoption name NNCacheSize value 999999999", "go nodes 9"}),
              ElementsAre(StartsWith("error Cannot allocate ")));
  engine.Search({"setoption name NNCacheSize value 99", "go nodes 9"});
}

TEST(Engine, TriesATablebasePathOnce) {
  Engine engine({"--syzygy-paths=nowhere"});
  engine.Search({"go nodes 1"});
  engine.Search({"ucinewgame", "go nodes 1"});
  // Finish ends the engine before its stderr is examined, so the count covers the whole run, with
  // two searches and a new game between them.
  const Lines errors = StrSplit(engine.Finish().err, "\n");
  EXPECT_THAT(errors, Contains("Loading Syzygy tablebases from nowhere").Times(1));
  EXPECT_THAT(errors, Contains("Failed to load Syzygy tablebases!").Times(1));
}

}  // namespace
}  // namespace tyxlab
