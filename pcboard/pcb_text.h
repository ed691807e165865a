// Plain text helpers of the PCBoard access library: trims, trailing
// backslashes and hexadecimal numbers, beside the shared text toolkit
// (settings/text_tools.h), whose bounded copy the library uses under its
// own name. They touch no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/text_tools.h"

using texttools::CopyBounded;
// Appends '\' when path has 1 to size - 2 characters and does not end in one.
void EnsureTrailingBackslash(char* path, std::size_t size);
// Removes every trailing occurrence of character from text.
void TrimTrailing(char* text, char character);
// Removes every leading occurrence of character from text.
void StripLeading(char* text, char character);
// Returns the value of the hexadecimal digits (0-9, A-F, a-f) of text, every
// other character skipped, in 16 bits.
uint16_t HexToInt(const char* text);
// Returns the decimal number at the start of text, as PCBOARD.DAT and the
// PCB switches hold them: blanks and tabs skipped, an optional sign, digits
// up to the first other character; 0 without digits. The magnitude
// saturates at the largest 32-bit value.
int32_t DecimalValue(const char* text);
