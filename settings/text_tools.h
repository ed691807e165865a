// The text toolkit shared by every layer: one decimal reader whose
// saturation rule is a parameter, one fixed-width field reader, one bounded
// copy and padded field, one set of case-blind comparisons (ASCII only, as
// DOS names, switches and signatures compare) and one month table. Plain
// functions over the caller's bytes; no state, no failure.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace texttools {

// --- Decimal numbers

// What a decimal reading skips before the number.
enum class LeadingBlanks {
  kSpaceAndTab,    // ' ' and '\t' only
  kAllWhiteSpace,  // ' ' and 0x09 to 0x0D, as the C library skips
};

// The saturation rule of a decimal reading: a number beyond [lowest,
// highest] reads as the nearer end.
struct DecimalRange {
  int64_t lowest;
  int64_t highest;
};
constexpr DecimalRange kInt16Range = {INT16_MIN, INT16_MAX};
constexpr DecimalRange kSymmetricInt32Range = {-INT32_MAX, INT32_MAX};  // -INT32_MAX, not INT32_MIN
constexpr DecimalRange kLongRange = {LONG_MIN, LONG_MAX};

// Returns the decimal number text begins with: the blanks skipped, an
// optional sign, the digits up to the first other character (none: 0),
// saturated into range.
int64_t ReadDecimal(std::string_view text, DecimalRange range,
                    LeadingBlanks blanks = LeadingBlanks::kSpaceAndTab);

// Returns true when text is a decimal number and nothing else, as
// ReadDecimal reads one: the blanks, an optional sign, at least one digit
// and no other character after the digits.
bool IsWholeDecimal(std::string_view text, LeadingBlanks blanks = LeadingBlanks::kSpaceAndTab);

// --- Fixed-width fields and bounded copies

// Returns true for the blanks of the text fields: 0x09 to 0x0D and 0x20.
bool IsFieldBlank(char c);

// Returns the text of a fixed-width field: its bytes up to the first NUL or
// the end of the field, whichever comes first.
// (Inline, as PutField: the DIR lines read and put several fields each.)
inline std::string_view FieldText(const char* field, std::size_t width) {
  const char* nul = static_cast<const char*>(std::memchr(field, '\0', width));
  return std::string_view(field, nul != nullptr ? static_cast<std::size_t>(nul - field) : width);
}

// Returns text without its trailing spaces (' ' only).
std::string_view TrimTrailingSpaces(std::string_view text);

// Returns text without its trailing field blanks (see IsFieldBlank).
std::string_view TrimTrailingBlanks(std::string_view text);

// Copies at most size - 1 characters of src (up to its NUL) into dest and
// terminates it; nothing for size 0.
void CopyBounded(char* dest, const char* src, std::size_t size);

// The same for text that ends with its view (or a NUL within it).
void CopyBounded(char* dest, std::string_view src, std::size_t size);

// How PutField writes letters.
enum class FieldLetters {
  kAsGiven,
  kUpperCase,  // a to z upper-cased, every other byte as given
};

// Writes text into the width bytes at dest: its first width characters at
// most, the rest of the width filled with pad. Writes no terminator.
inline void PutField(char* dest, std::size_t width, std::string_view text, char pad = ' ',
                     FieldLetters letters = FieldLetters::kAsGiven);

// --- Case-blind comparisons (ASCII letters only)

// Returns c upper-cased when it is one of the letters a to z, else c.
char UpperAscii(char c);

// Returns true when a and b have the same length and the same letters
// without regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);

// Returns true when text begins with prefix, without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Returns the position of the first place where pattern stands in text,
// without regard to case, or std::string_view::npos when it stands nowhere.
std::size_t FindNoCase(std::string_view text, std::string_view pattern);

// --- Months

// Returns the English abbreviation of month 1-12 ("Jan" to "Dec"), or
// nullptr for any other number.
const char* MonthAbbreviation(int month);

// How the letters of a month abbreviation must match.
enum class MonthLetters {
  kAnyCase,    // "jan", "Jan", "JAN"
  kUpperCase,  // "JAN" only
};

// Returns the month 1-12 whose abbreviation the first three characters of
// text are, or 0.
int MonthFromAbbreviation(std::string_view text, MonthLetters letters);

// --- Inline definitions

// Copies text upper-cased (see UpperAscii) to dest; for PutField.
void PutUpperCase(char* dest, std::string_view text);

inline void PutField(char* dest, std::size_t width, std::string_view text, char pad,
                     FieldLetters letters) {
  const std::size_t n = text.size() < width ? text.size() : width;
  if (letters == FieldLetters::kUpperCase) {
    PutUpperCase(dest, text.substr(0, n));
  } else {
    std::memmove(dest, text.data(), n);
  }
  if (n < width) std::memset(dest + n, pad, width - n);
}

}  // namespace texttools
