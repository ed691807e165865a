// Text in the fixed-width fields of the VBBS records.
#include "areaxfer/fixed_field.h"

#include <string_view>

#include "settings/text_tools.h"

namespace areaxfer {

// The text is cut at the NUL or bound first and trimmed second, so "AB  CD" with bound 4 becomes
// "AB  " and gives 2.
std::size_t TrimmedLength(const char* text, std::size_t bound) {
  return texttools::TrimTrailingSpaces(texttools::FieldText(text, bound)).size();
}

std::size_t CopyAt(char* destination, std::size_t position, const char* source, std::size_t n) {
  texttools::PutField(destination + position, n, texttools::FieldText(source, n), '\0');
  return position + n;
}

// The bound counts the terminator: a field without a NUL keeps all its width characters.
void CopyField(const char* field, std::size_t width, char* out) {
  texttools::CopyBounded(out, std::string_view(field, width), width + 1);
}

}  // namespace areaxfer
