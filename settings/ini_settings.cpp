// The settings file reader.
//
// Text layout it recognises (raw bytes of the whole file, lines ending CR LF;
// a bare LF is taken as CR LF, so files saved by a Linux editor read alike):
//
//   [ SECTION ]<CR><LF>          header: '[' blanks name ... ']'
//   Key=value<CR><LF>            key, then '=' or a space, then the value
//   Key = value<CR><LF>          after the next '=' and any blanks
//   *comment / #comment / REM... comment lines, seen only after a CR LF
//
// A value is a run of printable bytes (0x21-0x7E); it ends at the first
// other byte, so it never holds blanks. Section and key names compare
// case-blind over the requested name's length only. The scan is deliberately
// the same character-by-character walk existing settings files rely on:
// a '[' anywhere outside a recognised comment opens a header, a bracket
// inside a section ends the key search, and a key matches inside a longer one.
#include "settings/ini_settings.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"

namespace {

constexpr int64_t kMaxSettingsLength = 65536;  // files this long or longer are refused
constexpr int kInitLimit = 360;                // characters of "INIT" used
constexpr int kCandidateSize = 80;             // buffer of one candidate path
constexpr long kNotFound = -1;

// Result codes of one lookup in one section.
constexpr int kFound = 0;
constexpr int kNoFile = -1;
constexpr int kTooLong = -2;
constexpr int kNoSection = -3;
constexpr int kNoKey = -4;
constexpr int kNoText = -9;

bool IsBlank(unsigned char c) { return texttools::IsFieldBlank(static_cast<char>(c)); }
bool IsPrintable(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// True when text[at..] begins with name, case-blind, over name's length.
bool MatchesAt(const unsigned char* text, long length, long at, const char* name) {
  if (at < 0 || at > length) return false;
  const std::string_view rest(reinterpret_cast<const char*>(text) + at,
                              static_cast<std::size_t>(length - at));
  return texttools::StartsWithNoCase(rest, name);
}

// Returns the offset of the first c at or after from, or kNotFound.
long FindByte(const unsigned char* text, long length, long from, unsigned char c) {
  for (long i = from; i < length; ++i) {
    if (text[i] == c) return i;
  }
  return kNotFound;
}

// A comment line is recognised through the CR LF ending the line before it.
bool CommentStartsAt(const unsigned char* text, long length, long at) {
  if (at + 2 >= length || text[at] != '\r' || text[at + 1] != '\n') return false;
  unsigned char first = text[at + 2];
  return first == '*' || first == '#' || MatchesAt(text, length, at + 2, "REM");
}

// Comment check of both scans: when a comment line starts at *cursor, moves
// the cursor to the comment line's last character. Returns false when no CR
// ends the comment line.
bool SkipComment(const unsigned char* text, long length, long* cursor) {
  if (!CommentStartsAt(text, length, *cursor)) return true;
  long cr = FindByte(text, length, *cursor + 2, '\r');
  if (cr == kNotFound) return false;
  *cursor = cr - 1;
  return true;
}

// Copies the value of INIT (at most limit characters) into buffer with every
// ';' turned into a NUL. Returns the characters copied, 0 when unset/empty.
int GetInitDirList(char* buffer, int limit) {
  const char* init = platform::GetEnv("INIT");
  int n = 0;
  if (init != nullptr) {
    for (; n < limit && init[n] != '\0'; ++n) buffer[n] = init[n] == ';' ? '\0' : init[n];
  }
  buffer[n] = '\0';
  return n;
}

// Copies length bytes of text to out with every LF that no CR precedes
// turned into CR LF. out holds 2 * length bytes. Returns the bytes written.
long ExpandBareLineFeeds(const unsigned char* text, long length, unsigned char* out) {
  long n = 0;
  for (long i = 0; i < length; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out[n++] = '\r';
    out[n++] = text[i];
  }
  return n;
}

// Opens path read-only; a directory does not count as a file.
int OpenReadOnly(const char* path) {
  if (platform::IsDirectory(path)) return -1;
  return platform::FileOpen(path, platform::kAccessRead);
}

// Returns an open read-only handle of the settings file: fileName as given,
// else fileName in each directory of INIT. Returns -1 when not found. When
// tried is given, each path tried is appended to it.
int LocateSettingsFile(const char* fileName, std::vector<std::string>* tried = nullptr) {
  if (tried != nullptr) tried->push_back(fileName);
  int handle = OpenReadOnly(fileName);
  if (handle >= 0) return handle;

  char list[kInitLimit + 1];
  int length = GetInitDirList(list, kInitLimit);
  for (int piece = 0; piece < length; piece += static_cast<int>(std::strlen(list + piece)) + 1) {
    int candidateLength = MakeFilePathLength(list + piece, fileName);
    if (candidateLength < 0) return -1;
    if (candidateLength >= kCandidateSize) continue;  // would not fit: skip this directory
    char candidate[kCandidateSize];
    MakeFilePath(list + piece, fileName, candidate);
    if (tried != nullptr) tried->push_back(candidate);
    handle = OpenReadOnly(candidate);
    if (handle >= 0) return handle;
  }
  return -1;
}

// Returns the offset of the first printable character after the ']' of the
// header of section, or kNotFound.
long FindSettingsSection(const char* section, const unsigned char* text, long length) {
  long cursor = 0;
  while (cursor < length) {
    if (!SkipComment(text, length, &cursor)) return kNotFound;
    if (text[cursor] == '[') {
      long at = cursor + 1;
      while (at < length && IsBlank(text[at])) ++at;
      long close = FindByte(text, length, at, ']');
      if (close == kNotFound) return kNotFound;
      if (MatchesAt(text, length, at, section)) {
        for (long i = close + 1; i < length; ++i) {
          if (IsPrintable(text[i])) return i;
        }
        return kNotFound;
      }
      cursor = close + 2;
      continue;
    }
    ++cursor;
  }
  return kNotFound;
}

// Returns the offset of the first character of key's value in the section
// starting at sectionOffset, or kNotFound.
long FindSettingsKey(const char* key, const unsigned char* text, long length, long sectionOffset) {
  std::size_t keyLength = std::strlen(key);
  long cursor = sectionOffset >= 2 ? sectionOffset - 2 : 0;
  while (cursor < length) {
    if (!SkipComment(text, length, &cursor)) return kNotFound;
    long after = cursor + static_cast<long>(keyLength);
    if (MatchesAt(text, length, cursor, key) && after < length &&
        (text[after] == '=' || text[after] == ' ')) {
      long equals = FindByte(text, length, cursor, '=');
      if (equals == kNotFound) return kNotFound;
      long value = equals + 1;
      while (value < length && IsBlank(text[value])) ++value;
      if (value >= length || text[value] == '[' || text[value] == ']') return kNotFound;
      return value;
    }
    if (text[cursor] == '[' || text[cursor] == ']') return kNotFound;
    ++cursor;
  }
  return kNotFound;
}

// Copies defaultValue into dest (at most size - 1 characters) and fills the
// rest of dest with NULs.
void PutDefault(const char* defaultValue, char* dest, int16_t size) {
  if (dest == nullptr || size <= 0) return;
  const std::size_t width = static_cast<std::size_t>(size);
  const std::string_view text =
      defaultValue != nullptr ? texttools::FieldText(defaultValue, width - 1) : std::string_view();
  texttools::PutField(dest, width, text, '\0');
}

// One lookup of key in one section; returns a result code (kFound ... kNoText)
// and leaves the value or the default in dest.
int ReadSettingsKey(const char* section, const char* key, const char* defaultValue, char* dest,
                    int16_t size, const char* fileName) {
  int handle = LocateSettingsFile(fileName);
  if (handle < 0) {
    PutDefault(defaultValue, dest, size);
    return kNoFile;
  }
  int64_t fileLength = platform::FileLength(handle);
  if (fileLength >= kMaxSettingsLength) {
    platform::FileClose(handle);
    PutDefault(defaultValue, dest, size);
    return kTooLong;
  }
  std::unique_ptr<unsigned char[]> block;
  long length = 0;
  if (fileLength > 0) {
    // The second half takes the text with its line ends made CR LF.
    block.reset(new (std::nothrow) unsigned char[3 * fileLength]);
    if (block)
      length = platform::FileRead(handle, block.get(), static_cast<std::size_t>(fileLength));
  }
  platform::FileClose(handle);
  if (length <= 0) {
    PutDefault(defaultValue, dest, size);
    return kNoText;
  }

  unsigned char* text = block.get() + fileLength;
  length = ExpandBareLineFeeds(block.get(), length, text);
  long sectionOffset = FindSettingsSection(section, text, length);
  if (sectionOffset == kNotFound) {
    PutDefault(defaultValue, dest, size);
    return kNoSection;
  }
  long value = FindSettingsKey(key, text, length, sectionOffset);
  if (value == kNotFound) {
    PutDefault(defaultValue, dest, size);
    return kNoKey;
  }
  if (dest == nullptr || size <= 0) return kFound;
  int copied = 0;
  while (copied < size - 1 && value + copied < length && IsPrintable(text[value + copied])) {
    dest[copied] = static_cast<char>(text[value + copied]);
    ++copied;
  }
  dest[copied] = '\0';
  return kFound;
}

}  // namespace

int16_t GetIniSetting(const char* section, const char* key, const char* defaultValue, char* dest,
                      int16_t size, const char* fileName) {
  int result = ReadSettingsKey(section, key, defaultValue, dest, size, fileName);
  if (result == kNoSection || result == kNoKey) {
    result = ReadSettingsKey("COMMON", key, defaultValue, dest, size, fileName);
  }
  return result == kFound ? 0 : 1;
}

std::string SettingsSearchText(const char* fileName) {
  std::vector<std::string> tried;
  int handle = LocateSettingsFile(fileName, &tried);
  if (handle >= 0) {
    platform::FileClose(handle);
    return "";
  }
  std::string text = "no ";
  text += fileName;
  text += " found; looked for";
  for (std::size_t i = 0; i < tried.size(); ++i) {
    std::string host;
    text += i == 0 ? " " : ", ";
    if (i > 0) text += tried[i] + " ";
    if (platform::MapDosPath(tried[i].c_str(), &host) == 0) {
      text += i == 0 ? host + " (the working folder)" : "(" + host + ")";
    } else {
      text += "(drive not mapped)";
    }
  }
  if (tried.size() == 1) text += "; INIT names no other folder";
  text += "; every setting takes its default";
  return text;
}

std::string FoundSettingsFile(const char* fileName) {
  std::vector<std::string> tried;
  const int handle = LocateSettingsFile(fileName, &tried);
  if (handle < 0) return "";
  platform::FileClose(handle);
  return tried.back();
}
