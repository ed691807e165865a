// DOS path joining.
#include "settings/helpers.h"

#include <cstring>

namespace {

// Returns the length of text up to its first NUL or space.
std::size_t LengthToBlank(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0' && text[n] != ' ') ++n;
  return n;
}

// Returns true when name refuses to be joined (empty or starting with a space).
bool BadName(const char* name) { return name == nullptr || name[0] == '\0' || name[0] == ' '; }

}  // namespace

int MakeFilePathLength(const char* dir, const char* name) {
  if (BadName(name)) return -1;
  std::size_t dirLength = dir == nullptr ? 0 : LengthToBlank(dir);
  bool needsBackslash = dirLength == 0 || dir[dirLength - 1] != '\\';
  return static_cast<int>(dirLength + (needsBackslash ? 1 : 0) + LengthToBlank(name));
}

int16_t MakeFilePath(const char* dir, const char* name, char* out) {
  if (BadName(name)) return -1;
  if (out == nullptr) return -2;
  std::size_t n = dir == nullptr ? 0 : LengthToBlank(dir);
  if (n > 0) std::memmove(out, dir, n);
  if (n == 0 || out[n - 1] != '\\') out[n++] = '\\';
  std::size_t nameLength = LengthToBlank(name);
  std::memmove(out + n, name, nameLength);
  out[n + nameLength] = '\0';
  return 0;
}
