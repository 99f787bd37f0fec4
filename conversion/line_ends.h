#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// How a log is made of lines, for every reader of it (the whole-file conversion, the load in
// parts, following): a CR ends a line, an LF directly after that CR belongs to the line end (an LF
// anywhere else is an ordinary character), and what follows the last line end, if anything, is
// one more line.
namespace ravenlog::line_ends {

// Past the line end whose CR is at cr (cr < end): past the LF after it too, when that is there.
inline const char* PastLineEnd(const char* cr, const char* end) {
  ++cr;
  if (cr != end && *cr == '\n') ++cr;
  return cr;
}

// Whether bytes (a whole log, or its last two bytes or more) end inside a line: something
// follows their last line end.
inline bool EndsInsideLine(std::string_view bytes) {
  if (bytes.empty() || bytes.back() == '\r') return false;
  return !(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n");
}

// The lines of bytes that start at a line start.
std::size_t CountLines(std::string_view bytes);

// Cuts bytes that start at a line start into about `count` pieces of whole lines: each but the
// last ends after a line end (its LF included when it is in bytes), the last takes the rest.
// Their concatenation is bytes; an empty bytes gives one empty piece.
std::vector<std::string_view> CutAtLineEnds(std::string_view bytes, std::size_t count);

// Past the last line end in bytes, or 0 when there is none. When it is the last byte, a CR's LF
// may still come with the next bytes.
std::size_t PastLastLineEnd(std::string_view bytes);

// Lines from pieces of a log as they come, in pieces of any size: a line without its end waits in
// pending for the next piece, and a CR at the end of one piece may get its LF at the start of the
// next (afterCr).
struct PieceState {
  bool afterCr = false;
  std::string pending;
};

// Calls onLine(std::string_view) for each line the piece completes, in order.
template <typename OnLine>
void SplitPiece(std::string_view bytes, PieceState& state, OnLine&& onLine) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  if (p != end && state.afterCr) {
    state.afterCr = false;
    if (*p == '\n') ++p;
  }
  while (p != end) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (cr == nullptr) {
      state.pending.append(p, end);
      return;
    }
    if (state.pending.empty()) {
      onLine(std::string_view(p, static_cast<std::size_t>(cr - p)));
    } else {
      state.pending.append(p, cr);
      onLine(std::string_view(state.pending));
      state.pending.clear();
      state.pending.shrink_to_fit();  // a long line must not keep its memory for good
    }
    p = PastLineEnd(cr, end);
    if (p == cr + 1 && p == end) state.afterCr = true;
  }
}

// The end of the log: the line not ended yet, if any, is its last line.
template <typename OnLine>
void FinishPieces(PieceState& state, OnLine&& onLine) {
  if (state.pending.empty()) return;
  const std::string line = std::move(state.pending);
  state.pending.clear();
  onLine(std::string_view(line));
}

}  // namespace ravenlog::line_ends
