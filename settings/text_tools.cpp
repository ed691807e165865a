// The text toolkit.
#include "settings/text_tools.h"

#include <cstring>

namespace texttools {
namespace {

constexpr uint64_t kMagnitudeCap = uint64_t{1} << 63;  // above every range's ends

bool IsLeadingBlank(char c, LeadingBlanks blanks) {
  return blanks == LeadingBlanks::kAllWhiteSpace ? IsFieldBlank(c) : c == ' ' || c == '\t';
}

constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// MonthFromAbbreviation folds its input to capitals and compares against this table, so its order
// and spelling must stay in step with kMonths.
constexpr char kMonthsInCapitals[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

int64_t ReadDecimal(std::string_view text, DecimalRange range, LeadingBlanks blanks) {
  std::size_t i = 0;
  while (i < text.size() && IsLeadingBlank(text[i], blanks)) ++i;
  bool negative = false;
  // One sign at most is taken: in "--5" the second '-' stops the digit loop at once and the result
  // is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // The test divides instead of multiplying, so the product can't wrap. Eighteen nines followed
    // by a ninth digit 9 exceed (2^63 - 9) / 10 and give the cap; a capped magnitude stays capped
    // for the digits that follow.
    magnitude = magnitude > (kMagnitudeCap - digit) / 10 ? kMagnitudeCap : magnitude * 10 + digit;
  }
  int64_t value;
  if (negative) {
    // 2^63 has no positive int64_t counterpart, so it is mapped to INT64_MIN directly rather than
    // cast and negated.
    value = magnitude >= kMagnitudeCap ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    value = magnitude >= kMagnitudeCap ? INT64_MAX : static_cast<int64_t>(magnitude);
  }
  if (value < range.lowest) return range.lowest;
  if (value > range.highest) return range.highest;
  return value;
}

bool IsWholeDecimal(std::string_view text, LeadingBlanks blanks) {
  std::size_t i = 0;
  while (i < text.size() && IsLeadingBlank(text[i], blanks)) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Rejects text with no digit left after the blanks and sign, such as "", " " or "-".
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool IsFieldBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsFieldBlank(text.back())) text.remove_suffix(1);
  return text;
}

void CopyBounded(char* dest, const char* src, std::size_t size) {
  // Must come first: size - 1 would wrap around for 0, and even the terminator needs one byte.
  if (size == 0) return;
  // The bound keeps the scan within size - 1 bytes, so a longer src needs no NUL in that stretch.
  const std::size_t length = strnlen(src, size - 1);
  std::memmove(dest, src, length);
  dest[length] = '\0';
}

void CopyBounded(char* dest, std::string_view src, std::size_t size) {
  if (size == 0) return;
  const std::size_t most = src.size() < size - 1 ? src.size() : size - 1;
  // Cuts at a NUL inside the view: "AB\0CD" with size 6 copies 2 characters.
  const std::size_t length = FieldText(src.data(), most).size();
  std::memmove(dest, src.data(), length);
  dest[length] = '\0';
}

// The caller provides text.size() bytes at dest; no terminator is written.
void PutUpperCase(char* dest, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) dest[i] = UpperAscii(text[i]);
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  // With equal lengths the prefix test covers the whole of both texts.
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view pattern) {
  // Adding on the left avoids an unsigned wrap when pattern is longer than text. An empty pattern
  // is found at 0.
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), pattern)) return at;
  }
  return std::string_view::npos;
}

const char* MonthAbbreviation(int month) {
  return month >= 1 && month <= 12 ? kMonths[month - 1] : nullptr;
}

int MonthFromAbbreviation(std::string_view text, MonthLetters letters) {
  if (text.size() < 3) return 0;
  char given[3] = {text[0], text[1], text[2]};
  // For kUpperCase the letters stay as given, so "Nov" fails against "NOV".
  if (letters == MonthLetters::kAnyCase) {
    for (char& c : given) c = UpperAscii(c);
  }
  for (int month = 1; month <= 12; ++month) {
    if (std::memcmp(given, kMonthsInCapitals[month - 1], 3) == 0) return month;
  }
  return 0;
}

}  // namespace texttools
