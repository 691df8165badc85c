/*
 * Turns the text of an opening book into a list of games with legal moves. A file is read whole,
 * then split into lines; each line is either a tag or blank line, which can end a game, or move
 * text, which is split into tokens. A move token is scanned into a partial description and matched
 * against the legal moves of the running board, so moves must be read in game order. That board,
 * the moves so far and the start FEN are shared by the reading steps until the game is stored and
 * they are reset.
 */
#include "chess/pgn.h"

#include <cerrno>
#include <optional>

#include "chess/position.h"
#include "utils/exception.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using Piece = PgnReader::Piece;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kFenTagStart = "[FEN \"";

// What a move token says, with ranks as the mover sees them.
struct MoveDescription {
  // Stays None for a pawn move such as e4 and for coordinate text such as g1f3.
  Piece piece = Piece::None;
  std::optional<int> from_file;
  std::optional<int> from_rank;
  std::optional<int> to_file;
  std::optional<int> to_rank;
  Piece promotion = Piece::None;
};

Piece PieceOfLetter(char letter) {
  // In the order of Piece, from King on.
  const size_t index = std::string_view("KQBNR").find(letter);
  // N is found at 3 and gives 4, which is Knight; the values before King, None and Pawn, have no
  // letter.
  return index == std::string_view::npos ? Piece::None : static_cast<Piece>(index + 1);
}

// The scan ends at the first character that is no part of a move, such as a check mark.
MoveDescription ScanMove(std::string_view token, bool black) {
  MoveDescription move;
  if (!token.empty()) move.piece = PieceOfLetter(token.front());
  if (move.piece != Piece::None) token.remove_prefix(1);

  bool promotion_follows = false;
  for (const char c : token) {
    if (c >= '1' && c <= '8') {
      // The newest coordinate is taken as the target and pushes the previous one back to the
      // origin. In Nbd7, b is first the target file, then d replaces it and b becomes the origin
      // file. Ranks count from the mover's side, so the 7 gives 6 for White and 1 for Black.
      move.from_rank = std::exchange(move.to_rank, black ? '8' - c : c - '1');
    } else if (c >= 'a' && c <= 'h') {
      move.from_file = std::exchange(move.to_file, c - 'a');
    } else if (c == '=') {
      promotion_follows = true;
    } else if (c != 'x') {
      // A letter counts as a promotion only after an equals sign. K is left out because
      // PieceToPromotion throws for a king.
      if (promotion_follows && c != 'K') move.promotion = PieceOfLetter(c);
      break;
    }
  }
  return move;
}

BitBoard SquaresOf(Piece piece, const ChessBoard& board) {
  switch (piece) {
    case Piece::King:
      return board.kings();
    case Piece::Queen:
      return board.queens();
    case Piece::Bishop:
      return board.bishops();
    case Piece::Knight:
      return board.knights();
    case Piece::Rook:
      return board.rooks();
    default:
      // Pawn moves arrive here as None, since they carry no piece letter.
      return board.pawns();
  }
}

BitBoard CandidateOrigins(const MoveDescription& move, const ChessBoard& board) {
  // Coordinate text such as g1f3 names no piece, yet need not be a pawn's move.
  const bool coordinates = move.piece == Piece::None && move.from_file && move.from_rank;
  BitBoard origins = coordinates ? board.ours() : board.ours() & SquaresOf(move.piece, board);
  // Whatever the token says about the origin narrows the set; with both file and rank given, at
  // most one square is left.
  if (move.from_file) origins &= BitBoard::OfFile(*move.from_file);
  if (move.from_rank) origins &= BitBoard::OfRank(*move.from_rank);
  return origins;
}

std::optional<Move> FindDescribedMove(const MoveDescription& described, const ChessBoard& board) {
  // Without a full target square nothing can match, and SanToMove reports the token as illegal.
  if (!described.to_file || !described.to_rank) return std::nullopt;
  const BoardSquare to(*described.to_rank, *described.to_file);
  const Move::Promotion promotion = PgnReader::PieceToPromotion(described.promotion);
  const GeneratedMoves legal_moves = board.GenerateLegalMoves();

  std::optional<Move> found;
  for (const BoardSquare from : CandidateOrigins(described, board)) {
    Move move(from, to, promotion);
    // Only a token with a full origin square gets here, so a king move such as Kg1 is not taken
    // for castling.
    if (described.from_file && described.from_rank) move = board.ToRookSquareCastling(move);
    // Testing for legality also settles cases that the notation leaves to the rules: if two
    // knights reach d7 but one is pinned, only the other counts.
    if (!legal_moves.contains(move)) continue;
    // A second match means that the token lacks a needed file or rank. It throws, as picking
    // either move could put the rest of the game on a wrong board.
    if (found) {
      LOG_STDERR << "Ambiguous!!";
      throw Exception("Opening book move seems ambiguous.");
    }
    found = move;
  }
  return found;
}

std::optional<Move> FindCastling(bool queenside, const ChessBoard& board) {
  // Without the right, the rook's former square may be a plain step of the king away.
  const ChessBoard::Castlings& castlings = board.castlings();
  if (queenside ? !castlings.we_can_castle_queenside() : !castlings.we_can_castle_kingside()) {
    return std::nullopt;
  }
  const int rook = queenside ? castlings.our_queenside_rook : castlings.our_kingside_rook;
  // Castling is expressed as the king moving onto its own rook's square. The board is seen from
  // the mover's side, so that rook is on rank index 0 for Black too.
  return board.FindLegalMove(Move(board.our_king(), BoardSquare(kRank1, rook)));
}

// Brace comments do not nest, and `in_comment` carries one over to the next line.
std::string WithoutComments(std::string_view line, bool& in_comment) {
  std::string text;
  for (const char c : line) {
    if (in_comment) {
      in_comment = c != '}';
    } else if (c == '{') {
      in_comment = true;
    } else {
      text += c;
    }
  }
  // The semicolon is looked for after brace comments are gone, so one inside braces does not cut
  // the line. Without any, find returns npos and the whole text stays.
  return text.substr(0, text.find(';'));
}

std::string_view WithoutMoveNumber(std::string_view token) {
  const size_t end = token.find_first_not_of("0123456789");
  // Digits are dropped only when a dot follows: 12.Nf3 becomes Nf3 and 12. becomes empty, while
  // 1-0 stays whole for the result check in ReadToken.
  return end != std::string_view::npos && token[end] == '.' ? token.substr(end + 1) : token;
}

}  // namespace

void PgnReader::AddPgnFile(const std::string& path) {
  GzReader file(path);
  if (!file.is_open()) {
    throw Exception(errno == ENOENT ? "Opening book file not found."
                                    : "Error opening opening book file.");
  }
  // A damaged gzip stream shows only at its end, so none of its text is read before then.
  AddPgnText(file.ReadToEnd());
}

void PgnReader::AddPgnText(std::string_view text) {
  ScanState state;
  for (const std::string& line : StrSplit(text, "\n")) ReadLine(line, state);
  // The last game has no later tag or empty line that would end it.
  if (state.started) Flush();
}

void PgnReader::ReadLine(std::string_view line, ScanState& state) {
  // Books that were joined from several files have a mark at the start of each.
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  // With Windows line ends, an empty line would otherwise still hold a character and not end the
  // game.
  if (line.ends_with('\r')) line.remove_suffix(1);

  if (line.empty() || line.front() == '[') {
    // Flush has to come before ReadTag, which sets the board and FEN of the next game. Clearing
    // the flag makes a run of tags and empty lines store a game only once.
    if (std::exchange(state.started, false)) Flush();
    ReadTag(line);
    return;
  }
  state.started = true;
  for (const std::string& token : StrSplitAtWhitespace(WithoutComments(line, state.in_comment))) {
    ReadToken(token);
  }
}

void PgnReader::ReadTag(std::string_view line) {
  if (!EqualsIgnoringCase(line.substr(0, kFenTagStart.size()), kFenTagStart)) return;
  line.remove_prefix(kFenTagStart.size());
  const std::string_view fen = line.substr(0, line.find('"'));
  // FromFen throws on a bad FEN before either member is changed. Later tokens are resolved on this
  // board, so it and the stored FEN must describe the same position.
  board_ = Position::FromFen(fen).GetBoard();
  start_fen_ = fen;
}

void PgnReader::ReadToken(std::string_view token) {
  token = WithoutMoveNumber(token);
  // The length test drops what is left of a lone move number, and the result mark *.
  if (token.size() < 2 || token == "1/2-1/2" || token == "1-0" || token == "0-1") return;
  const Move move = SanToMove(token, board_);
  // The move is relative to the mover, but games store absolute coordinates. This must run before
  // Mirror, while the board still tells whose move it was.
  moves_.push_back(move.MirroredIf(board_.flipped()));
  board_.ApplyMove(move);
  // The next token is to be read from the other side's view.
  board_.Mirror();
}

void PgnReader::Flush() {
  // The exchanges empty the move list and restore the standard FEN, so a game without a FEN tag
  // does not inherit the previous one's start.
  games_.push_back({.start_fen = std::exchange(start_fen_, ChessBoard::kStartposFen),
                    .moves = std::exchange(moves_, {})});
  board_ = ChessBoard::kStartposBoard;
}

Move PgnReader::SanToMove(std::string_view token, const ChessBoard& board) {
  // Queenside castling also starts with O-O, so the longer form is tested within this branch.
  // Comparing only the start lets a check mark follow.
  const std::optional<Move> move = token.starts_with("O-O")
                                       ? FindCastling(token.starts_with("O-O-O"), board)
                                       : FindDescribedMove(ScanMove(token, board.flipped()), board);
  if (!move) {
    LOG_STDERR << "No Match!!";
    throw Exception("Opening book move seems illegal.");
  }
  return *move;
}

Move::Promotion PgnReader::PieceToPromotion(Piece piece) {
  switch (piece) {
    case Piece::None:
      return Move::Promotion::None;
    case Piece::Queen:
      return Move::Promotion::Queen;
    case Piece::Bishop:
      return Move::Promotion::Bishop;
    case Piece::Knight:
      return Move::Promotion::Knight;
    case Piece::Rook:
      return Move::Promotion::Rook;
    // Pawn and King end up here; ScanMove yields neither as a promotion.
    default:
      LOG_STDERR << "Unexpected promotion!!";
      throw Exception("Trying to create a move with illegal promotion.");
  }
}

}  // namespace tyxlab
