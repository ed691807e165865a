// Cuts one file's description into the lines of a DIR file's 44-column
// description column, either as running text (reflow) or line by line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace areaxfer {

// The width of the description column of a DIR file.
inline constexpr std::size_t kDescriptionColumns = 44;

// A line routine is called once with kStart for a text, then with kContinue.
enum class LineRequest { kStart, kContinue };

// Returns the length of the longest line among the first length characters
// of text; lines end at CR, LF or CR LF and line breaks are not counted.
uint16_t LongestLineLength(const char* text, std::size_t length);

// Room for one token: at most 45 characters and a terminator.
inline constexpr std::size_t kTokenSize = 47;

// Reads the next token of text from *position into token (kTokenSize bytes,
// NUL-terminated) and moves *position past it. A token is a word with the
// blank that ends it; a line break reads as a blank; a run of more than 44
// characters comes in pieces of 44. Returns the token's length, 0 at the end
// of the text.
std::size_t NextToken(const char* text, std::size_t* position, char* token);

// Where the two line routines stand in the text they cut; kept by the caller
// (one per text being cut) and started afresh by each kStart.
struct LineCutter {
  // A line routine returns at most 45 characters (and a terminator); the
  // running-text line is copied 48 bytes at a time where the text has them.
  static constexpr std::size_t kLineSize = 48;
  static constexpr std::size_t kMaskWords = 16;  // 1,024 text positions at a time
  struct Reflow {
    std::size_t length = 0;     // of the text given with kStart
    std::size_t readable = 0;   // bytes of that text that may be read
    std::size_t position = 0;   // next character of the text
    char line[kLineSize] = {};  // the line returned last
  };
  struct Diz {
    std::size_t position = 0;
    char line[kLineSize] = {};
  };
  // Where tokens of the running text may end, as bits: bit i of word w
  // stands for text position base + 64 * w + i; positions from covered on
  // are not classified (their bits are zero).
  struct TokenEnds {
    std::size_t base = 0;
    std::size_t covered = 0;
    uint64_t ends[kMaskWords + 1] = {};   // blank, CR, LF, the terminating NUL
    uint64_t marks[kMaskWords + 1] = {};  // '-' or ';' not right after '.' or ':'
  };
  Reflow reflow;        // NextReflowLine's state
  Diz diz;              // NextDizLine's state
  TokenEnds tokenEnds;  // NextReflowLine's classified stretch of the text
  // Characters of the line either routine returned last; the line's buffer
  // (kLineSize bytes) may hold other bytes after its terminator.
  std::size_t lineLength = 0;
};

// Returns the next line (at most 44 characters) of text filled as running
// text, or "" when the text has no more lines. Empty lines inside the text
// are passed over. The line lives in cutter until its next call.
const char* NextReflowLine(LineCutter& cutter, const char* text, LineRequest request);

// Returns true when NextReflowLine has no more lines of its text to give
// (every call with kContinue would return "").
inline bool ReflowEnded(const LineCutter& cutter) {
  return cutter.reflow.position >= cutter.reflow.length;
}

// Returns what NextReflowLine gives with kStart for text of length
// characters (none of them a NUL; text[length] is its NUL), without
// measuring the text again. The first readable bytes of text (its buffer's
// size; at least length + 1 are taken) may be read, also past the NUL.
const char* StartReflowLines(LineCutter& cutter, const char* text, std::size_t length,
                             std::size_t readable);

// Returns the next text line of text as it stands (at most 45 characters), or
// "" when the text has no more lines. Empty and blank lines inside the text
// are passed over. The line lives in cutter until its next call.
const char* NextDizLine(LineCutter& cutter, const char* text, LineRequest request);

}  // namespace areaxfer
