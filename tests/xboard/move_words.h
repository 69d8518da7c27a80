// Protocol tests compare the engine's two ways of writing a move: the coordinates of its "move"
// lines and the seven-character texts of its undo lines, whispers and thinking lines.
#pragma once

// includes
#include <string>

// operations
// The coordinates a move text names (" e2-e4 " and " e2xe4 " give "e2e4", " e7-e8q" gives
// "e7e8q"); castling texts ("  0-0  ") name no squares and give "".
inline std::string CoordinatesOfText(const std::string &text) {
  std::string out;
  for (char c : text)
    if ((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8') || c == 'q' || c == 'r' || c == 'n')
      out += c;
  return out.size() == 4 || out.size() == 5 ? out : "";
}
