/*
 * Makes strings from printf arguments and fixed-width fields and reads leading numbers; the
 * parsing and trimming rules come from texttools.
 */
#include "userxfer/field_text.h"

#include <cstdarg>
#include <cstdio>

#include "settings/text_tools.h"

namespace userxfer {

long ReadLeadingDecimal(std::string_view text) {
  return static_cast<long>(texttools::ReadDecimal(text, texttools::kLongRange,
                                                  texttools::LeadingBlanks::kAllWhiteSpace));
}

std::string FormatText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // n excludes the NUL, so 511 characters still fit here, while 512 need the second pass.
  if (static_cast<std::size_t>(n) < sizeof buffer)
    return std::string(buffer, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up args, so the list must be started again.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string PrintableFieldText(const char* field, std::size_t width) {
  std::string text(texttools::TrimTrailingBlanks(texttools::FieldText(field, width)));
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up are negative and the first test catches them.
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}

}  // namespace userxfer
