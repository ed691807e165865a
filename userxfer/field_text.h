// Text of the VBBS and PCBoard records and of the messages, over the text
// toolkit (settings/text_tools.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/text_tools.h"

namespace userxfer {

// Returns the number that a text begins with, as the C library reads it:
// leading blanks skipped, an optional sign, decimal digits up to the first
// other character; no digits give 0. Saturates at the range of long.
// (texttools::ReadDecimal with every white space skipped, in long range.)
long ReadLeadingDecimal(std::string_view text);

// Returns the text printf makes of format and its arguments, whatever its
// length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns the text of a fixed-width field for a message: its text (up to a
// NUL) without its trailing blanks, bytes outside printable ASCII as '?'.
std::string PrintableFieldText(const char* field, std::size_t width);

}  // namespace userxfer
