/*
 * Feeds PGN text and files to the reader and compares the games it collects with plain move lists.
 * A game may start from its own FEN, and its moves are resolved one by one on the board they lead
 * to. Errors are checked by exception and by what is logged, together with which games the reader
 * still holds afterwards.
 */
#include "chess/pgn.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/chess.h"
#include "support/matchers.h"
#include "support/temp_dir.h"
#include "utils/files.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each game as its moves, after its FEN if that is not the standard one.
std::vector<std::string> TakeGames(PgnReader& reader) {
  std::vector<std::string> games;
  for (const Opening& game : reader.GetGames()) {
    // The FEN is shown only when it differs from the standard one, so an expected string with bare
    // moves also asserts the starting position.
    const bool standard = game.start_fen == ChessBoard::kStartposFen;
    games.push_back((standard ? "" : game.start_fen + ": ") + MovesText(game.moves));
  }
  return games;
}

TEST(Pgn, SplitsABookIntoGames) {
  // A blank line or a new tag ends a game. Comments in braces do not nest, but they run on across
  // a blank line: in "{open", a new game starts while d4 is still skipped. A FEN tag holds for its
  // own game only, so the e4 after the next blank line is played from the standard position.
  const std::pair<const char*, std::vector<std::string>> kCases[] = {
      {"[Event \"{\"]\n\n1. e4 {best} e5 2.Nf3 Nc6 *\n\n", {"e2e4 e7e5 g1f3 b8c6"}},
      {"1. e4 1-0\n[Event]\n1. d4\nd5 1/2-1/2\n\n1. c4 0-1", {"e2e4", "d2d4 d7d5", "c2c4"}},
      {"\xEF\xBB\xBF[Event]\r\n\r\ne4\r\n\r\nd4\r\n", {"e2e4", "d2d4"}},
      {"e4 {a { b;\nc5\nd5 } e5 ; Nf3\nd4", {"e2e4 e7e5 d2d4"}},
      {"e4 {open\n\nd4} c4", {"e2e4", "c2c4"}},
      {"[fen \"k7/8/K7 b\"]\n\nKb8 Kb6\n\ne4", {"k7/8/K7 b: a8b8 a6b6", "e2e4"}},
      {"[Event]\n \n[Event]\n", {""}},
      {"[Event]\n[FEN \"k7/8/K7 b\"]\n\n", {}},
  };
  for (const auto& [text, games] : kCases) {
    PgnReader reader;
    reader.AddPgnText(text);
    EXPECT_EQ(TakeGames(reader), games) << text;
  }
}

TEST(Pgn, ResolvesMoveTokens) {
  // One board that makes the tokens compete: two rooks on the a-file need "R1a3", and both a
  // knight on b1 and one on f1 reach d2.
  const char* const kMixed = "7k/4P3/8/R2p4/4P3/8/8/RN2KN1R w K";
  // The knight on e2 is pinned by the rook on e8, so Nc3 can only mean b1c3 and needs no file
  // letter. Results are from the mover's side, with castling written onto the rook, so Black's O-O
  // is e1h1.
  const struct {
    const char* fen;
    const char* token;
    const char* move;
  } kCases[] = {
      {kMixed, "exd5", "e4d5"},
      {kMixed, "Rxd5!?", "a5d5"},
      {kMixed, "Nbd2", "b1d2"},
      {kMixed, "R1a3", "a1a3"},
      {kMixed, "Nf1d2", "f1d2"},
      {kMixed, "f1d2", "f1d2"},
      {kMixed, "e8=Q+", "e7e8q"},
      {kMixed, "e8=N", "e7e8n"},
      {"4r2k/8/8/8/8/8/4N3/1N2K3 w", "Nc3", "b1c3"},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq", "O-O+", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq", "O-O-O", "e1a1"},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq", "e8g8", "e1h1"},
      {"k7/8/8/8/8/8/8/1R2K1R1 w GB", "O-O", "e1g1"},
      {"k7/8/8/8/8/8/8/1R2K1R1 w GB", "O-O-O", "e1b1"},
  };
  for (const auto& [fen, token, move] : kCases) {
    EXPECT_EQ(PgnReader::SanToMove(token, ChessBoard(fen)), Move(move)) << token;
  }
}

void ExpectRefusal(const std::string& text, const char* logged, const char* message) {
  // The refusal has two parts, a line on stderr and an exception, so the exception is checked
  // inside the function whose stderr is being captured.
  const auto expect_error = [&] {
    EXPECT_THAT([&] { PgnReader().AddPgnText(text); }, Raises(message)) << text;
  };
  EXPECT_THAT(StderrOf(expect_error), HasSubstr(logged)) << text;
}

TEST(Pgn, RefusesMovesThatAreNotLegal) {
  // Variations in brackets, castling with zeros, "$1" and a promotion without "=" are refused
  // along with plain illegal moves.
  for (const char* text :
       {"e5", "e2e5", "Ng1g3", "Bg1f3", "e7e5", "O-O", "0-0", "e4 1... e5", "$1", "--", "Nf", "N3",
        "xx", "e4 (d4)", "[FEN \"k7/4P3/K7 w\"]\ne8Q", "[FEN \"k7/8/8/8/8/8/8/1K6 w\"]\nO-O"}) {
    ExpectRefusal(text, "No Match!!", "Opening book move seems illegal.");
  }
  // After d4 has cleared d2, the knights on b1 and f3 can both go there.
  ExpectRefusal("d4 d5 Nf3 Nf6 Nd2", "Ambiguous!!", "Opening book move seems ambiguous.");
}

TEST(Pgn, RefusesAPositionWhoseKingCanBeCapturedAndKeepsEarlierGames) {
  PgnReader reader;
  // The tag ends the first game before its FEN is read, which is why e4 survives the error.
  EXPECT_THAT([&] { reader.AddPgnText("e4\n[FEN \"k6R/8/K7 w\"]\nRxa8"); },
              Raises("Bad fen string: k6R/8/K7 w"));
  EXPECT_THAT(TakeGames(reader), ElementsAre("e2e4"));
}

TEST(Pgn, ReadsPlainAndCompressedFilesWithLongLines) {
  const TempDir dir;
  // Puts the two moves of a game 100000 characters apart on one line, so a reader that took a full
  // buffer for the end of a line would be caught.
  const std::string padding(100000, ' ');
  WriteWholeGzFile(dir.Path("book.pgn.gz"), "d4" + padding + "d5\n");
  PgnReader reader;
  reader.AddPgnFile(dir.Write("book.pgn", "e4" + padding + "e5"));
  reader.AddPgnFile(dir.Path("book.pgn.gz"));
  EXPECT_THAT(TakeGames(reader), ElementsAre("e2e4 e7e5", "d2d4 d7d5"));
}

TEST(Pgn, ReadsNoGameOfADamagedStream) {
  const TempDir dir;
  const std::string path = dir.Path("book.pgn.gz");
  // Stored uncompressed and longer than a block, so that damaged text still decodes, and only the
  // checksum at the end of the stream shows the damage.
  const std::string book = "1. e4 e5 2. Ke2\n" + std::string(100000, '\n');
  gzFile file = gzopen(path.c_str(), "wb0");
  ASSERT_EQ(gzwrite(file, book.data(), book.size()), static_cast<int>(book.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
  PgnReader reader;
  reader.AddPgnFile(path);
  EXPECT_THAT(TakeGames(reader), ElementsAre("e2e4 e7e5 e1e2"));

  std::string bytes = ReadRawFile(path);
  // The new text has the same length, so the stream still decodes. Ke3 cannot be reached from e1,
  // so playing the moves before the checksum is verified would raise the error for illegal moves,
  // not one that names the path.
  bytes.replace(bytes.find("Ke2"), 3, "Ke3");
  WriteWholeFile(path, bytes);
  EXPECT_THAT([&] { reader.AddPgnFile(path); }, Raises(HasSubstr(path)));
  // The intact game was handed over by the earlier TakeGames, so anything found here would come
  // from the damaged stream.
  EXPECT_THAT(TakeGames(reader), IsEmpty());
}

TEST(Pgn, SaysWhyAFileCannotBeOpened) {
  const TempDir dir;
  EXPECT_THAT([&] { PgnReader().AddPgnFile(dir.Path("missing")); },
              Raises("Opening book file not found."));
  // The path leads through a plain file as if it were a directory, which fails for another reason
  // than a missing file.
  EXPECT_THAT([&] { PgnReader().AddPgnFile(dir.Write("file", "") + "/book"); },
              Raises("Error opening opening book file."));
}

}  // namespace
}  // namespace tyxlab
