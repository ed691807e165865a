// Path joining, archive signatures, file name comparison, the whole-second
// wait and the console calls, over the platform layer.
#include "settings/helpers.h"

#include <cstring>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"

namespace {

// Returns the length of text up to its first NUL or space.
std::size_t LengthToBlank(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0' && text[n] != ' ') ++n;
  return n;
}

// Returns true when name refuses to be joined (empty or starting with a space).
bool BadName(const char* name) { return name == nullptr || name[0] == '\0' || name[0] == ' '; }

constexpr std::size_t kSignatureWindow = 128;

// Looks for signature (upper case, any case in the file) wholly inside the
// first 128 bytes of the file at path.
int16_t FindSignature(const char* path, const char* signature) {
  int handle = platform::FileOpen(path, platform::kAccessRead);
  if (handle < 0) return -1;
  unsigned char head[kSignatureWindow];
  std::size_t got = 0;
  while (got < kSignatureWindow) {
    long n = platform::FileRead(handle, head + got, kSignatureWindow - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  platform::FileClose(handle);
  if (got < kSignatureWindow) return -2;

  std::size_t length = std::strlen(signature);
  for (std::size_t at = 0; at + length <= kSignatureWindow; ++at) {
    std::size_t i = 0;
    while (i < length && UpperAscii(static_cast<char>(head[at + i])) == signature[i]) ++i;
    if (i == length) return 0;
  }
  return 1;
}

// Writes a NUL over the first space within the first 260 characters.
void CutAtSpace(char* text) {
  for (int i = 0; i < 260 && text[i] != '\0'; ++i) {
    if (text[i] == ' ') {
      text[i] = '\0';
      return;
    }
  }
}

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

int16_t IsZipSelfExtractor(const char* path) { return FindSignature(path, "PKWARE"); }

int16_t IsArjSelfExtractor(const char* path) { return FindSignature(path, "JSX"); }

int16_t CompareFilePaths(char* a, char* b) {
  CutAtSpace(a);
  CutAtSpace(b);
  return texttools::EqualNoCase(a, b) ? 0 : 1;
}

void WaitSeconds(int16_t seconds) {
  platform::ConsoleFlush();
  int64_t start = platform::NowSeconds();
  while (platform::NowSeconds() - start < seconds) platform::ReleaseTimeSlice();
}

void ClearScreen() { platform::ConsoleClear(); }

void CursorOn() { platform::ConsoleShowCursor(true); }

void CursorOff() { platform::ConsoleShowCursor(false); }

int16_t GetCursorPos() {
  int row = 0;
  int column = 0;
  platform::ConsoleCursorPosition(&row, &column);
  return static_cast<int16_t>(((row & 0xFF) << 8) | (column & 0xFF));
}
