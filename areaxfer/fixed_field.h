// Text in the fixed-width fields of the VBBS records: up to its first NUL or
// the end of the field.
#pragma once

#include <cstddef>

namespace areaxfer {

// Returns the position after the last character other than a blank among the
// first bound characters of text (not past its NUL); 0 when there is none.
std::size_t TrimmedLength(const char* text, std::size_t bound);

// Copies source (at most n characters, not past its NUL) into destination
// from position on and fills the rest of the n places with zero bytes.
// Returns position + n.
std::size_t CopyAt(char* destination, std::size_t position, const char* source, std::size_t n);

// Copies a fixed-width field (text up to its NUL) into out (width + 1 bytes),
// NUL-terminated.
void CopyField(const char* field, std::size_t width, char* out);

}  // namespace areaxfer
