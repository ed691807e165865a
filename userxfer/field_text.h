// Fixed-width text fields of the VBBS and PCBoard records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Returns the text of a fixed-width field: its bytes up to the first NUL or
// the end of the field, whichever comes first.
std::string_view FieldText(const char* field, std::size_t width);

// Returns text without its trailing blanks (space and 0x09 to 0x0D).
std::string_view TrimTrailingBlanks(std::string_view text);

// Returns true for the white space of the text fields: 0x09 to 0x0D and 0x20.
bool IsFieldBlank(char c);

// Copies at most width characters of text into dest, upper-cased when upper
// is set, and fills the rest of the width with pad. Writes no terminator.
void PutField(char* dest, std::size_t width, std::string_view text, char pad = ' ',
              bool upper = false);

// Returns the number that a text begins with, as the C library reads it:
// leading blanks skipped, an optional sign, decimal digits up to the first
// other character; no digits give 0. Saturates at the range of long.
long ReadLeadingDecimal(std::string_view text);

// Returns the text printf makes of format and its arguments, whatever its
// length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns the text of a fixed-width field for a message: FieldText without
// its trailing blanks, bytes outside printable ASCII as '?'.
std::string PrintableFieldText(const char* field, std::size_t width);
