// The output side of UciLoop: the text of each reply, and the one lock under which replies leave.

#include <algorithm>
#include <iostream>

#include "chess/uciloop.h"
#include "utils/logging.h"
#include "utils/mutex.h"
#include "utils/strings.h"
#include "utils/version.h"

namespace tyxlab {
namespace {

// Which self-play game and player a BestMoveInfo or a ThinkingInfo belongs to.
template <typename Record>
std::string FormatSelfPlayFields(const Record& record) {
  // A player or game id of -1 and a side without a value are left out; with all three absent the
  // text is empty and the reply stays plain UCI. Player 1 of game 7 as Black gives " player 1
  // gameid 7 side black".
  std::string text;
  if (record.player != -1) text += " player " + std::to_string(record.player);
  if (record.game_id != -1) text += " gameid " + std::to_string(record.game_id);
  if (record.is_black.has_value()) text += *record.is_black ? " side black" : " side white";
  return text;
}

// A negative number or an empty optional means that the field is absent. Mate and score are
// optionals because their negative values are real: a mate of -3 is printed as "score mate -3".
std::string FormatInfo(const ThinkingInfo& info) {
  std::string line = "info" + FormatSelfPlayFields(info);
  const auto add = [&line](const char* label, int64_t number) {
    line.append(label).append(std::to_string(number));
  };

  // A depth of 0 is reported as 1, while -1 drops the field.
  if (info.depth >= 0) add(" depth ", std::max(info.depth, 1));
  if (info.seldepth >= 0) add(" seldepth ", info.seldepth);
  if (info.time >= 0) add(" time ", info.time);
  if (info.nodes >= 0) add(" nodes ", info.nodes);
  if (info.mate) add(" score mate ", *info.mate);
  if (info.score) add(" score cp ", *info.score);
  if (info.wdl) {
    add(" wdl ", info.wdl->w);
    add(" ", info.wdl->d);
    add(" ", info.wdl->l);
  }
  if (info.moves_left) add(" movesleft ", *info.moves_left);
  if (info.hashfull >= 0) add(" hashfull ", info.hashfull);
  if (info.nps >= 0) add(" nps ", info.nps);
  if (info.tb_hits >= 0) add(" tbhits ", info.tb_hits);
  if (info.multipv >= 0) add(" multipv ", info.multipv);
  if (!info.pv.empty()) line += " pv";
  for (const Move move : info.pv) line.append(" ").append(move.as_string());
  // This must stay last, since an interface takes everything after "string" as free text.
  if (!info.comment.empty()) line += " string " + info.comment;
  return line;
}

}  // namespace

void UciLoop::SendResponses(const std::vector<std::string>& lines) {
  // Comes after the search's locks and before the log's.
  static Mutex output_mutex;
  // Held for the whole batch, so that lines from the search's threads and from the command thread
  // cannot mix within it.
  const std::lock_guard lock(output_mutex);
  for (const std::string& line : lines) {
    LOG_FILE << "<< " << line;
    // One piece, so that the line reaches the interface in one write.
    std::cout << line + '\n' << std::flush;
  }
}

void UciLoop::SendResponse(const std::string& line) { SendResponses({line}); }

void UciLoop::SendError(const std::exception& error) {
  SendResponse(StrCat("error ", error.what()));
}

void UciLoop::SendId() {
  SendResponse("id name Tyx v" + GetVersionStr());
  SendResponse("id author The Tyxlab Authors.");
}

// Each line takes the lock by itself. "uciok" must come last, because it tells the interface that
// the option list is complete.
void UciLoop::SendIdAndOptions(const std::vector<std::string>& option_lines) {
  SendId();
  for (const std::string& line : option_lines) SendResponse(line);
  SendResponse("uciok");
}

void UciLoop::SendBestMove(const BestMoveInfo& info) {
  std::string line = "bestmove " + info.bestmove.as_string();
  if (!info.ponder.is_null()) line += " ponder " + info.ponder.as_string();
  SendResponse(line + FormatSelfPlayFields(info));
}

// The text is built before SendResponses takes the lock, which is thus held only while the lines
// are logged and written.
void UciLoop::SendInfo(const std::vector<ThinkingInfo>& infos) {
  std::vector<std::string> lines;
  lines.reserve(infos.size());
  for (const ThinkingInfo& info : infos) lines.push_back(FormatInfo(info));
  SendResponses(lines);
}

}  // namespace tyxlab
