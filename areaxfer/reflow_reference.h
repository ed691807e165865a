// Test helper: the description reflow written the plain way, one token and
// one character at a time, as the measure the fast line routines of
// reflow.h must match byte for byte. Header only; used by tests and fuzzers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "areaxfer/reflow.h"

namespace areaxfer {

namespace reflowreference {

inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Drops blanks, CR, LF and Ctrl-Z from the end of line.
inline void TrimLineEnd(std::string& line) {
  while (!line.empty()) {
    const char c = line.back();
    if (c != ' ' && c != '\r' && c != '\n' && c != '\x1A') break;
    line.pop_back();
  }
}

// Returns every line NextReflowLine must give for text, in order: tokens
// (NextToken) filled greedily while the line shows at most 44 characters, the
// token that does not fit opening the next line, lines of only blanks passed
// over while text remains.
inline std::vector<std::string> ReflowLines(const char* text) {
  std::vector<std::string> lines;
  std::size_t position = 0;
  std::string pending;
  for (;;) {
    std::string line = pending;
    pending.clear();
    for (;;) {
      char token[kTokenSize];
      const std::size_t n = NextToken(text, &position, token);
      if (n == 0) break;
      const std::size_t shown = n - (token[n - 1] == ' ' ? 1 : 0);
      if (line.size() + shown > kDescriptionColumns) {
        pending = token;
        break;
      }
      line += token;
    }
    TrimLineEnd(line);
    if (!line.empty()) lines.push_back(line);
    if (pending.empty()) return lines;
  }
}

// Returns every line NextDizLine must give for text, in order: pieces of at
// most 45 characters up to each line break, trimmed, blank ones passed over.
inline std::vector<std::string> DizLines(const char* text) {
  std::vector<std::string> lines;
  std::size_t position = 0;
  while (text[position] != '\0') {
    std::string line;
    while (line.size() < kDescriptionColumns + 1 && text[position] != '\0') {
      const char c = text[position++];
      if (IsLineBreak(c)) {
        while (IsLineBreak(text[position])) ++position;
        break;
      }
      line += c;
    }
    TrimLineEnd(line);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace reflowreference

}  // namespace areaxfer
