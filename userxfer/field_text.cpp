#include "userxfer/field_text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "settings/helpers.h"

std::string_view FieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
  return std::string_view(field, length);
}

bool IsFieldBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsFieldBlank(text.back())) text.remove_suffix(1);
  return text;
}

void PutField(char* dest, std::size_t width, std::string_view text, char pad, bool upper) {
  std::size_t n = text.size() < width ? text.size() : width;
  for (std::size_t i = 0; i < n; ++i) dest[i] = upper ? UpperAscii(text[i]) : text[i];
  if (n < width) std::memset(dest + n, pad, width - n);
}

long ReadLeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsFieldBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string FormatText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string PrintableFieldText(const char* field, std::size_t width) {
  std::string text(TrimTrailingBlanks(FieldText(field, width)));
  for (char& c : text) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}
