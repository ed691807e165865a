// The description reflow over arbitrary texts: tokens, running-text lines,
// text lines as they stand and the longest-line measure, each checked for
// its bounds and for keeping every character of the text; the line routines
// also against the plain token-by-token and character-by-character ones.
#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/dir_file.h"
#include "areaxfer/reflow.h"
#include "areaxfer/reflow_reference.h"
#include "fuzz/fuzz_support.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

using fuzzsupport::Check;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The characters a line routine must keep: all but blanks, line breaks and
// the end-of-file character, which may be dropped at line ends.
std::string Kept(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && !IsBreak(c) && c != '\x1A') kept += c;
  }
  return kept;
}

uint16_t ModelLongestLine(const std::string& text) {
  std::size_t longest = 0;
  std::size_t current = 0;
  for (char c : text) {
    current = IsBreak(c) ? 0 : current + 1;
    longest = std::max(longest, current);
  }
  return static_cast<uint16_t>(std::min<std::size_t>(longest, 0xFFFF));
}

void CheckTokens(const std::string& text) {
  // The tokens put together give the text with each run of line breaks as
  // one blank.
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsBreak(text[i])) {
      expected += ' ';
      while (i + 1 < text.size() && IsBreak(text[i + 1])) ++i;
    } else {
      expected += text[i];
    }
  }
  std::string joined;
  std::size_t position = 0;
  for (;;) {
    char token[kTokenSize + 8];
    std::memset(token, 0x55, sizeof token);
    const std::size_t before = position;
    const std::size_t n = NextToken(text.c_str(), &position, token);
    for (std::size_t i = kTokenSize; i < sizeof token; ++i)
      Check(token[i] == 0x55, "token in bounds");
    Check(n <= 45 && std::strlen(token) == n, "token of at most 45 characters");
    if (n == 0) {
      Check(position == before && position == text.size(), "no token only at the end");
      break;
    }
    Check(position > before, "each token moves on");
    const char* inner = std::strchr(token + 1, ' ');
    Check(inner == nullptr || inner == token + n - 1, "a blank only first or last");
    joined += token;
  }
  Check(joined == expected, "tokens keep the text");
}

// Checks the lines of a line routine; returns them.
std::vector<std::string> CheckLines(const std::string& text,
                                    const char* (*next)(LineCutter&, const char*, LineRequest),
                                    std::size_t widest) {
  std::vector<std::string> lines;
  std::string kept;
  LineCutter cutter;
  LineRequest request = LineRequest::kStart;
  for (std::size_t calls = 0;; ++calls) {
    Check(calls <= text.size() + 1, "the lines come to an end");
    const std::string line = next(cutter, text.c_str(), request);
    request = LineRequest::kContinue;
    Check(line.size() <= widest, "line fits its column");
    if (line.empty()) break;
    for (char c : line) Check(!IsBreak(c), "no line break inside a line");
    const char last = line.back();
    Check(last != ' ' && last != '\x1A', "line end trimmed");
    char out[kDirLineMax];
    Check(FormatContinuationLine(out, line.c_str()) == 79, "continuation line of 79 bytes");
    kept += line;
    lines.push_back(line);
  }
  Check(Kept(kept) == Kept(text), "every character of the text is listed");
  for (int i = 0; i < 3; ++i)
    Check(*next(cutter, text.c_str(), LineRequest::kContinue) == '\0', "end stays");
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(LongestLineLength(bytes.data(), bytes.size()) == ModelLongestLine(bytes),
        "longest line as modelled");
  // A description text: at most 2047 characters up to its NUL.
  std::string text = bytes.substr(0, kDescriptionBufferSize - 1);
  text = text.substr(0, text.find('\0'));
  CheckTokens(text);
  Check(CheckLines(text, NextReflowLine, kDescriptionColumns) ==
            reflowreference::ReflowLines(text.c_str()),
        "reflow lines as the token-by-token reflow gives them");
  Check(CheckLines(text, NextDizLine, kDescriptionColumns + 1) ==
            reflowreference::DizLines(text.c_str()),
        "text lines as the character-by-character cut gives them");
  return 0;
}
