// Cuts one file's description into the lines of a DIR file's 44-column
// description column, either as running text (reflow) or line by line.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Returns the next line (at most 44 characters) of text filled as running
// text, or "" when the text has no more lines. Empty lines inside the text
// are passed over. The line stays valid until the next call.
const char* NextReflowLine(const char* text, LineRequest request);

// Returns the next text line of text as it stands (at most 45 characters), or
// "" when the text has no more lines. Empty and blank lines inside the text
// are passed over. The line stays valid until the next call.
const char* NextDizLine(const char* text, LineRequest request);
