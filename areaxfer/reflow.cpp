// Description reflow: running text filled greedily into 44-column lines, or
// text lines taken as they stand. The caller keeps the state of the
// text being cut in a LineCutter.
#include "areaxfer/reflow.h"

#include <cstring>

namespace {

constexpr std::size_t kDizLineLimit = 45;

bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

// Moves position past every CR or LF that stands there.
void SkipLineBreaks(const char* text, std::size_t* position) {
  while (IsLineBreak(static_cast<unsigned char>(text[*position]))) ++*position;
}

// Drops blanks, CR, LF and Ctrl-Z from the end of line[0..length); returns
// the new length and terminates the line.
std::size_t TrimLineEnd(char* line, std::size_t length) {
  while (length > 0) {
    const char c = line[length - 1];
    if (c != ' ' && c != '\r' && c != '\n' && c != '\x1A') break;
    --length;
  }
  line[length] = '\0';
  return length;
}

}  // namespace

uint16_t LongestLineLength(const char* text, std::size_t length) {
  std::size_t longest = 0;
  std::size_t current = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (IsLineBreak(static_cast<unsigned char>(text[i]))) {
      current = 0;
      continue;
    }
    if (++current > longest) longest = current;
  }
  return longest > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(longest);
}

std::size_t NextToken(const char* text, std::size_t* position, char* token) {
  std::size_t p = *position;
  std::size_t n = 0;
  unsigned char c = static_cast<unsigned char>(text[p]);
  if (c == '\0') {
    token[0] = '\0';
    return 0;
  }
  if (IsLineBreak(c)) {
    ++p;
    SkipLineBreaks(text, &p);
    token[n++] = ' ';
  } else {
    // The first character is taken whatever it is, a blank included.
    token[n++] = static_cast<char>(c);
    ++p;
    unsigned char previous = c;
    for (;;) {
      c = static_cast<unsigned char>(text[p]);
      if (c == ' ') {
        token[n++] = ' ';
        ++p;
        break;
      }
      if (IsLineBreak(c)) {
        token[n++] = ' ';
        ++p;
        SkipLineBreaks(text, &p);
        break;
      }
      if (c == '\0') break;
      // A run that would not fit on a line is cut into line-wide pieces.
      if (n == kDescriptionColumns) break;
      if ((c == '-' || c == ';') && previous != '.' && previous != ':') {
        token[n++] = static_cast<char>(c);
        ++p;
        const unsigned char d = static_cast<unsigned char>(text[p]);
        if (d == ' ') {
          token[n++] = ' ';
          ++p;
        } else if (IsLineBreak(d)) {
          token[n++] = ' ';
          ++p;
          SkipLineBreaks(text, &p);
        }
        break;
      }
      token[n++] = static_cast<char>(c);
      ++p;
      previous = c;
    }
  }
  token[n] = '\0';
  *position = p;
  return n;
}

const char* NextReflowLine(LineCutter& cutter, const char* text, LineRequest request) {
  LineCutter::Reflow& reflow = cutter.reflow;
  if (request == LineRequest::kStart) {
    reflow.position = 0;
    reflow.pendingLength = 0;
  }
  char token[kTokenSize];
  for (;;) {
    // The token that ended the previous line opens this one.
    std::size_t length = reflow.pendingLength;
    std::memcpy(reflow.line, reflow.pending, length);
    reflow.pendingLength = 0;
    for (;;) {
      const std::size_t tokenLength = NextToken(text, &reflow.position, token);
      if (tokenLength == 0) break;
      const std::size_t shown = tokenLength - (token[tokenLength - 1] == ' ' ? 1 : 0);
      if (length + shown > kDescriptionColumns) {
        std::memcpy(reflow.pending, token, tokenLength + 1);
        reflow.pendingLength = tokenLength;
        break;
      }
      std::memcpy(reflow.line + length, token, tokenLength);
      length += tokenLength;
    }
    length = TrimLineEnd(reflow.line, length);
    // A line that holds only blanks is passed over while text remains.
    if (length > 0 || reflow.pendingLength == 0) return reflow.line;
  }
}

const char* NextDizLine(LineCutter& cutter, const char* text, LineRequest request) {
  LineCutter::Diz& diz = cutter.diz;
  if (request == LineRequest::kStart) diz.position = 0;
  for (;;) {
    std::size_t length = 0;
    while (length < kDizLineLimit) {
      const unsigned char c = static_cast<unsigned char>(text[diz.position]);
      if (c == '\0') break;
      ++diz.position;
      if (IsLineBreak(c)) {
        SkipLineBreaks(text, &diz.position);
        break;
      }
      diz.line[length++] = static_cast<char>(c);
    }
    length = TrimLineEnd(diz.line, length);
    // Blank lines (and a lone Ctrl-Z) are passed over while text remains.
    if (length > 0 || text[diz.position] == '\0') return diz.line;
  }
}
