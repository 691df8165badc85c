/*
 * Builds positions from a board, a FEN or a parent and a move, and tracks a game as a growing list
 * of them. Appending a move first creates the new position and then searches backwards for an
 * equal one, storing the repetition count and cycle length in it. The game result, the repetition
 * query and the history hash read those stored counts instead of searching again. A position can
 * also be written back as a FEN.
 */
#include "chess/position.h"

#include <algorithm>
#include <type_traits>

#include "utils/exception.h"
#include "utils/hash.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

static_assert(std::is_trivially_copyable_v<Position>);
// Each position holds two boards, so any growth of the board counts twice for every position in a
// history.
static_assert(sizeof(ChessBoard) == 48);

// Each side has to move away and back.
constexpr int kShortestCycle = 4;

std::array<char, kSquareCount> PieceLetters(const ChessBoard& white_view) {
  const std::pair<BitBoard, std::string_view> kinds[] = {
      {white_view.pawns(), "Pp"}, {white_view.knights(), "Nn"}, {white_view.bishops(), "Bb"},
      {white_view.rooks(), "Rr"}, {white_view.queens(), "Qq"},  {white_view.kings(), "Kk"}};
  std::array<char, kSquareCount> letters{};
  for (const auto& [pieces, white_and_black] : kinds) {
    for (const BoardSquare square : pieces) {
      // The test gives 0 or 1 and picks the letter: the opponent in White's view is Black, hence
      // lower case. Squares without a piece keep a zero character.
      letters[square.index()] = white_and_black[white_view.theirs().test(square)];
    }
  }
  return letters;
}

std::string EnPassantField(const ChessBoard& board) {
  if (board.en_passant().empty()) return "-";
  const int file = board.en_passant().lowest().file();
  // Only the file is taken from the board; the rank follows from the side to move. After White's
  // e2e4 Black is to move, and the field is e3.
  return BoardSquare(board.flipped() ? kRank3 : kRank6, file).as_string();
}

}  // namespace

Position::Position(const ChessBoard& board, int rule50_ply, int game_ply)
    : us_board_(board), them_board_(board), rule50_ply_(rule50_ply), game_ply_(game_ply) {
  them_board_.Mirror();
}

Position::Position(const Position& parent, Move move)
    : them_board_(parent.us_board_), game_ply_(parent.game_ply_ + 1) {
  // The parent's mover is the opponent in the new position, so the move is played on what becomes
  // the opponent's board, and our view is its mirror image.
  const bool zeroing = them_board_.ApplyMove(move);
  rule50_ply_ = zeroing ? 0 : parent.rule50_ply_ + 1;
  us_board_ = them_board_;
  us_board_.Mirror();
}

Position Position::FromFen(std::string_view fen) {
  ChessBoard board;
  int rule50_ply = 0;
  int full_moves = 0;
  board.SetFromFen(fen, &rule50_ply, &full_moves);
  if (board.CanCaptureKing()) throw Exception(StrCat("Bad fen string: ", StrTrimEnd(fen)));
  // Counts plies from 0: move 3 with Black to move gives 2 * 2 + 1 = 5. GetFen reverses this.
  return Position(board, rule50_ply, 2 * (full_moves - 1) + (board.flipped() ? 1 : 0));
}

void PositionHistory::Reset(const ChessBoard& board, int rule50_ply, int game_ply) {
  positions_.assign(1, Position(board, rule50_ply, game_ply));
}

void PositionHistory::Append(Move move) {
  // The parent lies in the same vector; emplace_back must cope with that even when the storage has
  // to grow.
  positions_.emplace_back(Last(), move);
  CountRepetitionsOfLast();
}

void PositionHistory::CountRepetitionsOfLast() {
  Position& last = positions_.back();
  if (last.rule50_ply_ < kShortestCycle) return;
  // Steps of two visit only positions with the same side to move.
  for (int distance = 2; distance < GetLength(); distance += 2) {
    const Position& earlier = positions_[GetLength() - 1 - distance];
    if (earlier.us_board_ == last.us_board_) {
      // The nearest equal position already includes the earlier ones in its count, so the search
      // can stop. A third occurrence gets 2, which IsDrawnByRule takes as a draw.
      last.repetitions_ = earlier.repetitions_ + 1;
      last.cycle_length_ = distance;
      return;
    }
    // The next one would be from before a capture or a pawn move.
    if (earlier.rule50_ply_ < 2) return;
  }
}

GameResult PositionHistory::ComputeGameResult() const {
  const ChessBoard& board = Last().GetBoard();
  // The lack of legal moves is tested before the drawing rules, so a mate on the hundredth quiet
  // ply still wins.
  if (board.GenerateLegalMoves().empty()) {
    if (!board.IsUnderCheck()) return GameResult::DRAW;
    return IsBlackToMove() ? GameResult::WHITE_WON : GameResult::BLACK_WON;
  }
  return Last().IsDrawnByRule() ? GameResult::DRAW : GameResult::UNDECIDED;
}

bool PositionHistory::HasRepetitionSinceLastZeroing() const {
  for (auto position = positions_.rbegin(); position != positions_.rend(); ++position) {
    if (position->GetRepetitions() > 0) return true;
    // This position came directly from a capture or pawn move, so older ones no longer matter. It
    // is tested itself before the walk stops.
    if (position->GetRule50Ply() == 0) break;
  }
  return false;
}

uint64_t PositionHistory::HashLast(int count) const {
  // The requested count enters the hash even when the history is shorter and fewer boards are
  // mixed in.
  uint64_t hash = count;
  for (int back = 1; back <= std::min(count, GetLength()); ++back) {
    const Position& position = positions_[GetLength() - back];
    const uint64_t board_hash = HashMix(position.GetBoard().Hash());
    hash = HashCombine(hash, HashCombine(board_hash, position.GetRepetitions()));
  }
  return HashCombine(hash, Last().GetRule50Ply());
}

std::string GetFen(const Position& position) {
  const bool black = position.IsBlackToMove();
  const ChessBoard& white_view = black ? position.GetThemBoard() : position.GetBoard();
  // Ply 4, White to move, gives 6 / 2 = 3, and ply 5, Black to move, also gives 6 / 2 = 3.
  const int full_moves = (position.GetGamePly() + (black ? 1 : 2)) / 2;
  // Placement and castling come from White's view, but the en passant field needs the mover's
  // board, whose flipped state selects the rank.
  return StrCat(FenPlacement(PieceLetters(white_view)), black ? " b " : " w ",
                white_view.castlings().as_string(), ' ', EnPassantField(position.GetBoard()), ' ',
                position.GetRule50Ply(), ' ', full_moves);
}

}  // namespace tyxlab
