// Plain text helpers of the PCBoard access library.
#include "pcboard/pcb_text.h"

#include <cstring>

void EnsureTrailingBackslash(char* path, std::size_t size) {
  std::size_t length = std::strlen(path);
  // Room is needed for the backslash and the terminator.
  if (length == 0 || length + 2 > size || path[length - 1] == '\\') return;
  // Overwrites the terminator, so a new one follows. With 66 bytes, a path of 64 characters is the
  // longest that still gets its backslash.
  path[length] = '\\';
  path[length + 1] = '\0';
}

void TrimTrailing(char* text, char character) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == character) --length;
  text[length] = '\0';
}

void StripLeading(char* text, char character) {
  std::size_t skip = 0;
  while (text[skip] != '\0' && text[skip] == character) ++skip;
  // The ranges overlap, which memmove allows; the extra byte moves the terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

uint16_t HexToInt(const char* text) {
  uint16_t value = 0;
  for (; *text != '\0'; ++text) {
    char c = *text;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      continue;
    }
    // The cast keeps the low 16 bits, so "12345" ends as 0x2345.
    value = static_cast<uint16_t>(value * 16 + digit);
  }
  return value;
}

int32_t DecimalValue(const char* text) {
  // The range is symmetric: "-99999999999" gives -2147483647, one above the smallest int32_t.
  return static_cast<int32_t>(texttools::ReadDecimal(text, texttools::kSymmetricInt32Range));
}
