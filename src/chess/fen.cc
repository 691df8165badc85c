// Reads a ChessBoard from FEN text, and writes the fields of a FEN that describe a board.

#include <algorithm>
#include <charconv>
#include <vector>

#include "chess/board.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Twice this still fits an int, with room for more plies than memory can hold positions.
constexpr int kMaxCounter = 1'000'000'000;

constexpr bool IsWhiteSymbol(char c) { return c != AsciiToLower(c); }

}  // namespace

// Builds the board from White's side and turns it at the end. Whatever concerns one colour is done
// with the board turned to that colour.
class ChessBoard::FenReader {
 public:
  explicit FenReader(std::string_view fen)
      : fen_(StrTrimEnd(fen)), fields_(StrSplitAtWhitespace(fen_)) {
    if (fields_.empty()) Fail();
  }

  int ReadRule50Ply() const { return ReadCounter(Field(4, "0")); }
  int ReadFullMoves() const { return ReadCounter(Field(5, "1")); }

  // Placement comes first because the castling letters are resolved against the king and rooks
  // already on the board. The side to move comes last of the fields, since the readers before it
  // work from White's side.
  ChessBoard ReadBoard() {
    ReadPlacement(fields_[0]);
    ReadCastlings(Field(2, "-"));
    ReadEnPassant(Field(3, "-"));
    ReadSideToMove(Field(1, "w"));

    if (white_kings_ != 1 || black_kings_ != 1) Fail();
    for (int side = 0; side < 2; ++side) {
      CheckOurCastlings();
      board_.Mirror();
    }
    if (!HasPlausibleEnPassant()) board_.pawns_ -= kMarkerRanks;
    return board_;
  }

 private:
  [[noreturn]] void Fail(std::string_view reason = "") const {
    const std::string remark = reason.empty() ? "" : StrCat(" (", reason, ")");
    throw Exception("Bad fen string" + remark + ": " + fen_);
  }

  // Missing trailing fields take the fallback, so a FEN with placement alone means White to move,
  // no castling, no en passant, and counters 0 and 1.
  std::string_view Field(size_t index, std::string_view fallback) const {
    return index < fields_.size() ? fields_[index] : fallback;
  }

  int ReadCounter(std::string_view text) const {
    // std::from_chars takes a minus but no plus, so one plus is dropped here. "+-5" keeps its plus
    // and fails, rather than being read as -5.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    const char* const end = text.data() + text.size();
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < -kMaxCounter || value > kMaxCounter) Fail();
    return value;
  }

  void ReadPlacement(std::string_view text) {
    int rank = kRank8;
    int file = kFileA;
    for (const char c : text) {
      if (c == '/') {
        if (rank == kRank1) Fail("too many rows");
        --rank;
        file = kFileA;
      } else if (IsAsciiDigit(c)) {
        // The clamp marks a full row: after "44" the file is 8, so a further piece in that row
        // fails.
        file = std::min(file + (c - '0'), kFileH + 1);
      } else {
        if (file > kFileH) Fail("too many columns");
        PutPiece(c, BoardSquare(rank, file++));
      }
    }
  }

  void PutPiece(char letter, BoardSquare square) {
    const bool white = IsWhiteSymbol(letter);
    (white ? board_.ours_ : board_.theirs_).set(square);
    const char kind = AsciiToLower(letter);
    if (std::string_view("pnbrqk").find(kind) == std::string_view::npos) Fail();
    // A queen is stored as a rook and a bishop at once. A knight enters none of the piece sets,
    // which is how move generation recognises it.
    if (kind == 'r' || kind == 'q') board_.rooks_.set(square);
    if (kind == 'b' || kind == 'q') board_.bishops_.set(square);
    if (kind == 'p') {
      // On these ranks a bit in `pawns_` is an en passant marker, so a real pawn there would be
      // mistaken for one.
      if (kMarkerRanks.test(square)) Fail("pawn in first/last row");
      board_.pawns_.set(square);
    }
    if (kind == 'k') {
      (white ? board_.our_king_ : board_.their_king_) = square;
      // Counted because a second king would silently overwrite the square of the first.
      ++(white ? white_kings_ : black_kings_);
    }
  }

  void ReadCastlings(std::string_view text) {
    if (text == "-") {
      board_.castlings_ = {.our_kingside_rook = kFileA, .their_kingside_rook = kFileA};
      return;
    }
    for (const char c : text) {
      const bool black = !IsWhiteSymbol(c);
      // Turning the board lets the code for our castling serve Black too; the second turn restores
      // White's side for the next symbol.
      if (black) board_.Mirror();
      AddOurCastling(AsciiToLower(c));
      if (black) board_.Mirror();
    }
  }

  void AddOurCastling(char symbol) {
    const int rook = FindOurCastlingRook(symbol);
    Castlings& castlings = board_.castlings_;
    // The rook's file relative to the king picks the side: with the king on b1, 'C' is kingside. A
    // file equal to the king's takes the kingside branch and is rejected by CheckOurCastlings, as
    // no rook stands there.
    if (rook < board_.our_king_.file()) {
      castlings.rights |= Castlings::kOurQueenside;
      castlings.our_queenside_rook = static_cast<uint8_t>(rook);
    } else {
      castlings.rights |= Castlings::kOurKingside;
      castlings.our_kingside_rook = static_cast<uint8_t>(rook);
    }
  }

  // A symbol names a file, or the outermost rook on one side of the king.
  int FindOurCastlingRook(char symbol) const {
    if (symbol >= 'a' && symbol <= 'h') return symbol - 'a';
    if (symbol != 'k' && symbol != 'q') Fail("unexpected casting symbol");
    const int inwards = symbol == 'k' ? -1 : 1;
    // Searches from the edge towards the king, so with a king on e1 and rooks on f1 and h1, 'k'
    // picks h1.
    for (int file = symbol == 'k' ? kFileH : kFileA; file != board_.our_king_.file();
         file += inwards) {
      if (HasOurRookAt(file)) return file;
    }
    Fail("missing rook");
  }

  bool HasOurRookAt(int file) const {
    return (board_.ours_ & board_.rooks()).test(BoardSquare(kRank1, file));
  }

  void CheckOurCastlings() const {
    const auto can_castle_with = [this](int rook) {
      return board_.our_king_.rank() == kRank1 && HasOurRookAt(rook);
    };
    const Castlings& castlings = board_.castlings_;
    if ((castlings.we_can_castle_kingside() && !can_castle_with(castlings.our_kingside_rook)) ||
        (castlings.we_can_castle_queenside() && !can_castle_with(castlings.our_queenside_rook))) {
      Fail("missing rook");
    }
  }

  void ReadEnPassant(std::string_view text) {
    if (text == "-") return;
    if (text.size() < 2 || (text[1] != '3' && text[1] != '6')) {
      throw Exception("Bad fen string: " + fen_ + " wrong en passant rank");
    }
    const auto square = BoardSquare::Parse(text[0], text[1]);
    if (!square) Fail();
    // The square is kept as a marker in `pawns_` on the edge rank of its file: e3 becomes e1, and
    // e6 becomes e8.
    board_.pawns_.set(BoardSquare(square->rank() == kRank3 ? kRank1 : kRank8, square->file()));
  }

  // Whether the opponent's last move can have been a double step on the marked file.
  bool HasPlausibleEnPassant() const {
    // Runs with the board turned to the side to move, so their double step ends on rank 5. A
    // marker on e8 needs their pawn on e5 and both e6 and e7 empty.
    const BitBoard marker = board_.en_passant() & BitBoard::OfRank(kRank8);
    if (marker.empty()) return false;
    const int file = marker.lowest().file();
    return (board_.theirs_ & board_.pawns_).test(BoardSquare(kRank5, file)) &&
           !board_.occupied().test(BoardSquare(kRank6, file)) &&
           !board_.occupied().test(BoardSquare(kRank7, file));
  }

  void ReadSideToMove(std::string_view text) {
    if (text == "b" || text == "B") {
      board_.Mirror();
    } else if (text != "w" && text != "W") {
      Fail("side to move");
    }
  }

  // Declared before `fields_`, whose initialiser splits it.
  const std::string fen_;
  const std::vector<std::string> fields_;
  ChessBoard board_;
  int white_kings_ = 0;
  int black_kings_ = 0;
};

// Everything is parsed before anything is stored, so a bad FEN throws with this board and both
// outputs unchanged. Either output pointer may be null.
void ChessBoard::SetFromFen(std::string_view fen, int* rule50_ply, int* full_moves) {
  FenReader reader(fen);
  const int read_rule50_ply = reader.ReadRule50Ply();
  const int read_full_moves = reader.ReadFullMoves();
  *this = reader.ReadBoard();
  if (rule50_ply) *rule50_ply = read_rule50_ply;
  if (full_moves) *full_moves = read_full_moves;
}

std::string ChessBoard::Castlings::as_string() const {
  if (no_rights()) return "-";
  // One rook file off the corners switches all the letters to file names: with full rights and
  // rooks on the b and g files the text is "GBgb".
  const bool standard = our_queenside_rook == kFileA && their_queenside_rook == kFileA &&
                        our_kingside_rook == kFileH && their_kingside_rook == kFileH;
  std::string text;
  const auto add = [&](char standard_symbol, int file_symbol) {
    text += standard ? standard_symbol : static_cast<char>(file_symbol);
  };
  if (we_can_castle_kingside()) add('K', 'A' + our_kingside_rook);
  if (we_can_castle_queenside()) add('Q', 'A' + our_queenside_rook);
  if (they_can_castle_kingside()) add('k', 'a' + their_kingside_rook);
  if (they_can_castle_queenside()) add('q', 'a' + their_queenside_rook);
  return text;
}

std::string FenPlacement(const std::array<char, kSquareCount>& letters) {
  std::string text;
  for (int rank = kRank8; rank >= kRank1; --rank) {
    bool in_gap = false;
    for (int file = kFileA; file <= kFileH; ++file) {
      const char letter = letters[BoardSquare(rank, file).index()];
      if (letter == 0 && in_gap) {
        // Grows the digit in place: three empty squares go from '1' to '2' to '3'. A row has eight
        // squares, so it stays a single digit.
        ++text.back();
      } else {
        text += letter == 0 ? '1' : letter;
      }
      in_gap = letter == 0;
    }
    if (rank != kRank1) text += '/';
  }
  return text;
}

}  // namespace tyxlab
