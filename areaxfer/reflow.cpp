// Description reflow: running text filled greedily into 44-column lines, or
// text lines taken as they stand. The caller keeps the state of the
// text being cut in a LineCutter.
//
// The running-text routine never moves a character on its own: it finds
// where each token ends from bit masks of the text (a blank, a line break,
// the end, or a '-' or ';' that may end a token), made 16 characters at a
// time, and copies each finished line out of the text in one piece.
#include "areaxfer/reflow.h"

#include <algorithm>
#include <cstring>

#if defined(SYSMIG_USE_SSE2)
#include <emmintrin.h>
#endif

namespace areaxfer {

namespace {

constexpr std::size_t kDizLineLimit = 45;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Returns the position after the CRs and LFs that stand at position.
std::size_t SkipLineBreaks(const char* text, std::size_t position) {
  while (IsLineBreak(text[position])) ++position;
  return position;
}

// Returns length less the blanks, CRs, LFs and Ctrl-Zs that end
// chars[0..length).
std::size_t TrimmedEnd(const char* chars, std::size_t length) {
  while (length > 0) {
    const char c = chars[length - 1];
    if (c != ' ' && c != '\r' && c != '\n' && c != '\x1A') break;
    --length;
  }
  return length;
}

// Drops blanks, CR, LF and Ctrl-Z from the end of line[0..length); returns
// the new length and terminates the line.
std::size_t TrimLineEnd(char* line, std::size_t length) {
  length = TrimmedEnd(line, length);
  line[length] = '\0';
  return length;
}

// --- where tokens may end, as bits ---

using TokenEnds = LineCutter::TokenEnds;
constexpr std::size_t kMaskWords = LineCutter::kMaskWords;
constexpr std::size_t kLineSize = LineCutter::kLineSize;

// The kinds of character of 16 text bytes, one bit each.
struct ChunkBits {
  uint32_t blanks;
  uint32_t lineBreaks;  // CR and LF
  uint32_t nuls;
  uint32_t marks;  // '-' and ';' wherever they stand
  uint32_t dots;   // '.' and ':'
};

inline ChunkBits ClassifyChunk(const char* bytes) {
#if defined(SYSMIG_USE_SSE2)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const auto bits = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
  return {bits(is(' ')), bits(_mm_or_si128(is('\r'), is('\n'))), bits(is('\0')),
          bits(_mm_or_si128(is('-'), is(';'))), bits(_mm_or_si128(is('.'), is(':')))};
#else
  ChunkBits bits{0, 0, 0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    const char c = bytes[i];
    bits.blanks |= static_cast<uint32_t>(c == ' ') << i;
    bits.lineBreaks |= static_cast<uint32_t>(c == '\r' || c == '\n') << i;
    bits.nuls |= static_cast<uint32_t>(c == '\0') << i;
    bits.marks |= static_cast<uint32_t>(c == '-' || c == ';') << i;
    bits.dots |= static_cast<uint32_t>(c == '.' || c == ':') << i;
  }
  return bits;
#endif
}

// The kinds of character of up to 64 text bytes from some position on.
struct WindowBits {
  uint64_t blanks = 0;
  uint64_t lineBreaks = 0;
  uint64_t nuls = 0;
  uint64_t marks = 0;
  uint64_t dots = 0;
};

// Adds the bits of chunk to window from bit shift on.
inline void AddChunk(WindowBits& window, const ChunkBits& chunk, unsigned shift) {
  window.blanks |= uint64_t{chunk.blanks} << shift;
  window.lineBreaks |= uint64_t{chunk.lineBreaks} << shift;
  window.nuls |= uint64_t{chunk.nuls} << shift;
  window.marks |= uint64_t{chunk.marks} << shift;
  window.dots |= uint64_t{chunk.dots} << shift;
}

// Classifies kMaskWords * 64 positions of text (length characters and its
// NUL) from the multiple of 64 at or before from into t.
void ClassifyFrom(TokenEnds& t, const char* text, std::size_t length, std::size_t from) {
  t.base = from & ~std::size_t{63};
  t.covered = std::min(t.base + 64 * kMaskWords, length + 1);
  // A '-' or ';' right after '.' or ':' is an ordinary character.
  uint64_t carry = t.base > 0 && (text[t.base - 1] == '.' || text[t.base - 1] == ':') ? 1 : 0;
  std::size_t word = 0;
  for (std::size_t at = t.base; at < t.covered; at += 64, ++word) {
    WindowBits w;
    for (unsigned i = 0; i < 4 && at + 16 * i < t.covered; ++i) {
      const std::size_t chunk = at + 16 * i;
      if (chunk + 16 <= t.covered) {
        AddChunk(w, ClassifyChunk(text + chunk), 16 * i);
      } else {
        // The last bytes up to the NUL, in a chunk of NULs.
        char padded[16] = {};
        std::memcpy(padded, text + chunk, t.covered - chunk);
        AddChunk(w, ClassifyChunk(padded), 16 * i);
      }
    }
    t.ends[word] = w.blanks | w.lineBreaks | w.nuls;
    t.marks[word] = w.marks & ~((w.dots << 1) | carry);
    carry = w.dots >> 63;
  }
  t.ends[word] = 0;
  t.marks[word] = 0;
}

// Returns the 64 bits of mask (classified from base on) from text position
// at on.
uint64_t BitsAt(const uint64_t* mask, std::size_t base, std::size_t at) {
  const std::size_t index = at - base;
  const unsigned shift = index % 64;
  const uint64_t low = mask[index / 64] >> shift;
  return shift == 0 ? low : low | mask[index / 64 + 1] << (64 - shift);
}

// One token of the text, as NextToken reads it.
struct Token {
  std::size_t size;   // characters it puts on a line, its ending blank included
  std::size_t shown;  // the same without the ending blank
  std::size_t next;   // text position after it
  bool lineBreak;     // it ends in (or is) a run of line breaks
};

// Returns the token at position (before the end of the text), classifying
// the text into t where t does not cover it yet.
Token TokenAt(TokenEnds& t, const char* text, std::size_t length, std::size_t position) {
  if (IsLineBreak(text[position])) return {1, 0, SkipLineBreaks(text, position + 1), true};
  // The first character is taken whatever it is; the token ends at the first
  // blank, line break or end among the next 44 characters, or after a '-' or
  // ';' among the next 43, or after 44 characters.
  const std::size_t from = position + 1;
  if (from < t.base || from >= t.covered || (from + 44 > t.covered && t.covered <= length)) {
    ClassifyFrom(t, text, length, from);
  }
  constexpr uint64_t kWithin44 = (uint64_t{1} << 44) - 1;
  constexpr uint64_t kWithin43 = (uint64_t{1} << 43) - 1;
  const uint64_t stops =
      (BitsAt(t.ends, t.base, from) & kWithin44) | (BitsAt(t.marks, t.base, from) & kWithin43);
  if (stops == 0) return {44, 44, position + 44, false};
  const std::size_t at = from + static_cast<std::size_t>(__builtin_ctzll(stops));
  const std::size_t before = at - position;  // characters before the one that ends it
  const char c = text[at];
  if (c == ' ') return {before + 1, before, at + 1, false};
  if (IsLineBreak(c)) return {before + 1, before, SkipLineBreaks(text, at + 1), true};
  if (c == '\0') return {before, before, at, false};
  // '-' or ';' ends the token, with the blank or line breaks after it.
  const char d = text[at + 1];
  if (d == ' ') return {before + 2, before + 1, at + 2, false};
  if (IsLineBreak(d)) return {before + 2, before + 1, SkipLineBreaks(text, at + 2), true};
  return {before + 1, before + 1, at + 1, false};
}

// Returns the length of the stretch of text from start (before the end)
// that makes the next line, found at once where no token can end in an
// unusual way: when the 46 characters from start hold no line break, no two
// blanks in a row and no '-' or ';' after another, and the first is no
// blank. Tokens then end at each blank, at each '-' or ';' after a character
// other than a blank, '.' or ':' (with the blank after it), and at the end
// of the text, and the line ends at the last of these that leaves at most 44
// characters before its ending blank. Returns 0 otherwise.
std::size_t PlainLineAt(const char* text, std::size_t length, std::size_t readable,
                        std::size_t start) {
  // The 48 bytes from start, read where they stand when the first readable
  // bytes of text hold them; what stands from the text's end on (none of
  // the text's characters is a NUL) is masked off and taken for its NUL.
  const char* bytes = text + start;
  char padded[48];
  if (start + sizeof padded > readable) {
    std::memset(padded, 0, sizeof padded);
    std::memcpy(padded, bytes, length - start);
    bytes = padded;
  }
  uint64_t blanks = 0;
  uint64_t lineBreaks = 0;
  uint64_t marks = 0;
  for (unsigned i = 0; i < 3; ++i) {
    // Only the kinds used here are worked out: ClassifyChunk is inlined.
    const ChunkBits chunk = ClassifyChunk(bytes + 16 * i);
    blanks |= uint64_t{chunk.blanks} << (16 * i);
    lineBreaks |= uint64_t{chunk.lineBreaks} << (16 * i);
    marks |= uint64_t{chunk.marks} << (16 * i);
  }
  const std::size_t live = length - start;
  if (live < 64) {
    const uint64_t inside = (uint64_t{1} << live) - 1;
    blanks &= inside;
    lineBreaks &= inside;
    marks &= inside;
  }
  constexpr uint64_t kWindow = (uint64_t{1} << 46) - 1;
  if (((lineBreaks | (blanks & (blanks >> 1)) | (marks & (marks << 1))) & kWindow) != 0 ||
      (blanks & 1) != 0) {
    return 0;
  }
  constexpr uint64_t kFrom1To44 = ((uint64_t{1} << 45) - 1) & ~uint64_t{1};
  constexpr uint64_t kFrom1To43 = ((uint64_t{1} << 44) - 1) & ~uint64_t{1};
  // Bit i: a token that fits ends before offset i.
  uint64_t ends = (blanks & kFrom1To44) << 1;
  if ((marks & kFrom1To43) != 0) {
    // '.' and ':' are looked for only where a '-' or ';' may end a token.
    uint64_t dots = 0;
    for (unsigned i = 0; i < 3; ++i) {
      dots |= uint64_t{ClassifyChunk(bytes + 16 * i).dots} << (16 * i);
    }
    const uint64_t markEnds = marks & ~(dots << 1) & ~(blanks << 1) & ~(blanks >> 1) & kFrom1To43;
    ends |= markEnds << 1;
  }
  if (live <= kDescriptionColumns) ends |= uint64_t{1} << live;
  if (ends == 0) return 0;
  return 63 - static_cast<std::size_t>(__builtin_clzll(ends));
}

// Copies text[0..n) into out with every run of line breaks as one blank.
void CopyJoiningLineBreaks(char* out, const char* text, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && !IsLineBreak(text[j])) ++j;
    std::memcpy(out, text + i, j - i);
    out += j - i;
    if (j < n) *out++ = ' ';
    while (j < n && IsLineBreak(text[j])) ++j;
    i = j;
  }
}

// Cuts the line from start (before the end) token by token into
// cutter.reflow.line, where PlainLineAt cannot, and moves the position past
// it. Returns the line's length. Kept out of NextReflowLine, whose plain
// lines then need fewer registers.
[[gnu::noinline]] std::size_t TokenLineAt(LineCutter& cutter, const char* text, std::size_t start) {
  LineCutter::Reflow& r = cutter.reflow;
  // Whole tokens while the line shows at most 44 characters; the token that
  // does not fit opens the next line.
  std::size_t length = 0;
  std::size_t p = start;
  bool lineBreaks = false;
  while (p < r.length) {
    const Token token = TokenAt(cutter.tokenEnds, text, r.length, p);
    if (length + token.shown > kDescriptionColumns) break;
    length += token.size;
    p = token.next;
    lineBreaks |= token.lineBreak;
  }
  r.position = p;
  if (lineBreaks) {
    CopyJoiningLineBreaks(r.line, text + start, p - start);
  } else {
    std::memcpy(r.line, text + start, length);
  }
  return TrimLineEnd(r.line, length);
}

}  // namespace

uint16_t LongestLineLength(const char* text, std::size_t length) {
  std::size_t longest = 0;
  std::size_t current = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (IsLineBreak(text[i])) {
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
  if (IsLineBreak(static_cast<char>(c))) {
    p = SkipLineBreaks(text, p + 1);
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
      if (IsLineBreak(static_cast<char>(c))) {
        token[n++] = ' ';
        p = SkipLineBreaks(text, p + 1);
        break;
      }
      if (c == '\0') break;
      // A run that would not fit on a line is cut into line-wide pieces.
      if (n == kDescriptionColumns) break;
      if ((c == '-' || c == ';') && previous != '.' && previous != ':') {
        token[n++] = static_cast<char>(c);
        ++p;
        const char d = text[p];
        if (d == ' ') {
          token[n++] = ' ';
          ++p;
        } else if (IsLineBreak(d)) {
          token[n++] = ' ';
          p = SkipLineBreaks(text, p + 1);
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

const char* StartReflowLines(LineCutter& cutter, const char* text, std::size_t length,
                             std::size_t readable) {
  cutter.reflow.length = length;
  cutter.reflow.readable = std::max(readable, length + 1);
  cutter.reflow.position = 0;
  cutter.tokenEnds.covered = 0;
  return NextReflowLine(cutter, text, LineRequest::kContinue);
}

const char* NextReflowLine(LineCutter& cutter, const char* text, LineRequest request) {
  if (request == LineRequest::kStart) return StartReflowLines(cutter, text, std::strlen(text), 0);
  LineCutter::Reflow& r = cutter.reflow;
  for (;;) {
    const std::size_t start = r.position;
    if (start >= r.length) {
      r.line[0] = '\0';
      cutter.lineLength = 0;
      return r.line;
    }
    std::size_t length = PlainLineAt(text, r.length, r.readable, start);
    if (length != 0) {
      r.position = start + length;
      // Trimmed in the text: the copy is not read back.
      length = TrimmedEnd(text + start, length);
      if (start + kLineSize <= r.readable) {
        std::memcpy(r.line, text + start, kLineSize);
      } else {
        std::memcpy(r.line, text + start, length);
      }
      r.line[length] = '\0';
    } else {
      length = TokenLineAt(cutter, text, start);
    }
    // A line that holds only blanks is passed over while text remains.
    if (length > 0 || r.position >= r.length) {
      cutter.lineLength = length;
      return r.line;
    }
  }
}

const char* NextDizLine(LineCutter& cutter, const char* text, LineRequest request) {
  LineCutter::Diz& diz = cutter.diz;
  if (request == LineRequest::kStart) diz.position = 0;
  for (;;) {
    const char* from = text + diz.position;
    std::size_t n = 0;
    while (n < kDizLineLimit && from[n] != '\0' && !IsLineBreak(from[n])) ++n;
    std::memcpy(diz.line, from, n);
    diz.position += n;
    if (n < kDizLineLimit && from[n] != '\0') diz.position = SkipLineBreaks(text, diz.position + 1);
    const std::size_t length = TrimLineEnd(diz.line, n);
    // Blank lines (and a lone Ctrl-Z) are passed over while text remains.
    if (length > 0 || text[diz.position] == '\0') {
      cutter.lineLength = length;
      return diz.line;
    }
  }
}

}  // namespace areaxfer
