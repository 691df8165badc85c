/*
 * Feeds command lines to a UCI loop and compares what it prints, then checks the text of its info
 * and bestmove lines. Two small loops stand in for a front end: one has only the required
 * handlers, the other prints the arguments that parsing gave it. A handler's exception comes back
 * as an error line, so failures are compared as output in the same way as successes.
 */
#include "chess/uciloop.h"

#include <stdexcept>
#include <thread>

#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Has only the handlers that every front end must have.
class MinimalLoop : public UciLoop {
 public:
  // Takes the line through parsing and handler and returns what was printed, without the final
  // newline.
  std::string Answer(const std::string& line) {
    return std::string(StrTrim(StdoutOf([&] { HandleLine(line); })));
  }

 private:
  void CmdUci() override { SendResponse("uciok"); }
  void CmdSetOption(const std::string& name, const std::string& value,
                    const std::string& context) override {
    SendResponse(StrCat('[', name, "][", value, "][", context, ']'));
  }
  // Throws a standard exception from outside the program's own code, to show that its message also
  // becomes an error line.
  void CmdStop() override { throw std::length_error("not one of ours"); }
};

// Answers "position" and "go" with what it was given.
class EchoLoop : public MinimalLoop {
  void CmdPosition(const std::string& fen, const std::vector<std::string>& moves) override {
    SendResponse(StrCat('[', fen, "][", StrJoin(moves, ","), ']'));
  }

  void CmdGo(const GoParams& go) override {
    std::string text = StrCat(go.infinite ? "infinite " : "", go.ponder ? "ponder " : "");
    // Prints the numbers in this fixed order, whatever order they were typed in, with a dash for
    // one that is not set. A zero therefore stays distinct from an absent value.
    for (const auto& number : std::initializer_list<std::optional<int64_t>>{
             go.wtime, go.btime, go.winc, go.binc, go.movestogo, go.depth, go.nodes, go.movetime}) {
      text += number ? StrCat(*number, ' ') : "- ";
    }
    SendResponse(text + StrJoin(go.searchmoves, ","));
  }
};

TEST(UciLoop, ParsesLines) {
  // Words after a label are joined with one blank, and a number is read from the front of that
  // text, so "+7x" gives 7 and "100 200" gives 100. A repeated label adds to its text without a
  // blank, which turns 1 and 2 into 12. The clock values must fit in 32 bits, although they are
  // passed on as 64-bit numbers.
  const struct {
    const char* line;
    const char* answer;
  } kCases[] = {
      {" \t", ""},
      {"uci\r", "uciok"},
      {"xyzzy", "Nothing happens."},
      {"GO  on", "error Unknown command: GO  on"},
      {"uci now", "error Unexpected token: now"},
      {"go 100", "error Unexpected token: 100"},
      {"setoption", "[][][]"},
      {"setoption  name A\tB value c  d context player1", "[A B][c d][player1]"},
      {"position startpos ignored moves e2e4  e7e5", "[][e2e4,e7e5]"},
      {"position fen 8/8 w  - ponder moves", "[8/8 w - ponder][]"},
      {"position", "error Position requires either fen or startpos"},
      {"position startpos fen x", "error Position requires either fen or startpos"},
      {"go", "- - - - - - - -"},
      {"go movetime 8 nodes 7 depth 6 movestogo 5 binc 4 winc 3 btime 2 wtime 1",
       "1 2 3 4 5 6 7 8"},
      {"go searchmoves e2e4 d2d4 ponder infinite", "infinite ponder - - - - - - - - e2e4,d2d4"},
      {"go wtime 1 wtime 2 btime -5 winc +7x binc 100 200", "12 -5 7 100 - - - -"},
      {"go wtime 2147483647 btime -2147483648", "2147483647 -2147483648 - - - - - -"},
      {"go wtime 2147483648", "error out of range value 2147483648"},
      {"go nodes -99999999999999999999", "error out of range value -99999999999999999999"},
      {"go wtime", "error expected value after wtime"},
      {"go depth x wtime abc 1", "error invalid value abc 1"},
      {"go wtime abc infinite x y", "error Unexpected token x y"},
      {"stop", "error not one of ours"},
  };
  for (const auto& [line, answer] : kCases) EXPECT_EQ(EchoLoop().Answer(line), answer) << line;
}

TEST(UciLoop, RefusesWhatAFrontEndDoesNotHandle) {
  // These commands are known to the parser but have no handler in this loop, so they get another
  // answer than an unknown word does.
  for (const char* line :
       {"isready", "ucinewgame", "position startpos", "fen", "go", "ponderhit", "start"}) {
    EXPECT_EQ(MinimalLoop().Answer(line), "error Not supported") << line;
  }
}

TEST(UciLoop, WritesEachFieldThatIsSet) {
  // The output has its own order, not that of the fields. The comment comes last, since "string"
  // takes up the rest of the line. Mate and centipawn scores are both written when both are set.
  const ThinkingInfo full = {.depth = 10,
                             .seldepth = 20,
                             .time = 0,
                             .nodes = 5'000'000'000,
                             .nps = 4600,
                             .hashfull = 12,
                             .mate = -3,
                             .score = 35,
                             .wdl = ThinkingInfo::WDL{400, 350, 250},
                             .tb_hits = 0,
                             .pv = {Move("e2e4"), Move("a2a1q")},
                             .multipv = 1,
                             .comment = "two  words",
                             .player = 2,
                             .game_id = 7,
                             .is_black = true,
                             .moves_left = 40};
  const std::string output = StdoutOf([&] {
    MinimalLoop loop;
    loop.SendInfo({});
    // A depth of 0 is shown as 1, while an unset depth is left out, as the empty record before it
    // shows.
    loop.SendInfo({{}, {.depth = 0}, full});
    loop.SendBestMove({.bestmove = Move("e2e4"), .ponder = Move("e7e5")});
    // Without a move the line still needs one, so the empty move a1a1 is printed.
    loop.SendBestMove({.player = 1, .game_id = 0, .is_black = false});
  });
  EXPECT_EQ(output,
            "info\n"
            "info depth 1\n"
            "info player 2 gameid 7 side black depth 10 seldepth 20 time 0 nodes 5000000000 "
            "score mate -3 score cp 35 wdl 400 350 250 movesleft 40 hashfull 12 nps 4600 tbhits 0 "
            "multipv 1 pv e2e4 a2a1q string two  words\n"
            "bestmove e2e4 ponder e7e5\n"
            "bestmove a1a1 player 1 gameid 0 side white\n");
}

TEST(UciLoop, KeepsEachBatchWholeAmongThreads) {
  constexpr size_t kBatches = 500;
  const std::vector<std::string> lines = StrSplitAtWhitespace(StdoutOf([] {
    const auto send = [](const char* line) {
      // Builds a new loop for each batch, so whatever keeps batches whole has to work across loop
      // objects and not just within one.
      for (size_t i = 0; i < kBatches; ++i) MinimalLoop().SendResponses({line, line, line});
    };
    // Both threads are joined at the end of this function, before the capture of stdout ends.
    const std::jthread first(send, "a"), second(send, "b");
  }));
  ASSERT_EQ(lines.size(), 2 * 3 * kBatches);
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], lines[i / 3 * 3]) << i;
}

}  // namespace
}  // namespace tyxlab
