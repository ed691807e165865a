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

#include <algorithm>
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

// Where the key search found a key: the offsets of its name and its value.
struct KeyMatch {
  long keyAt = kNotFound;
  long valueAt = kNotFound;
};

// Returns where key and its value stand in the section starting at
// sectionOffset; valueAt is kNotFound when the key is not found.
KeyMatch FindKeyMatch(const char* key, const unsigned char* text, long length, long sectionOffset) {
  std::size_t keyLength = std::strlen(key);
  long cursor = sectionOffset >= 2 ? sectionOffset - 2 : 0;
  while (cursor < length) {
    if (!SkipComment(text, length, &cursor)) return {};
    long after = cursor + static_cast<long>(keyLength);
    if (MatchesAt(text, length, cursor, key) && after < length &&
        (text[after] == '=' || text[after] == ' ')) {
      long equals = FindByte(text, length, cursor, '=');
      if (equals == kNotFound) return {};
      long value = equals + 1;
      while (value < length && IsBlank(text[value])) ++value;
      if (value >= length || text[value] == '[' || text[value] == ']') return {};
      return {cursor, value};
    }
    if (text[cursor] == '[' || text[cursor] == ']') return {};
    ++cursor;
  }
  return {};
}

// Returns the offset of the first character of key's value in the section
// starting at sectionOffset, or kNotFound.
long FindSettingsKey(const char* key, const unsigned char* text, long length, long sectionOffset) {
  return FindKeyMatch(key, text, length, sectionOffset).valueAt;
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

// The settings file's text, with every line end made CR LF.
struct SettingsText {
  std::unique_ptr<unsigned char[]> block;  // the file's bytes, then the text
  const unsigned char* text = nullptr;
  long length = 0;
};

// Reads the settings file fileName (found as LocateSettingsFile finds it)
// into *loaded; *foundAt (when given) takes the path it was found at.
// Returns kFound, or kNoFile, kTooLong or kNoText when there is no text.
int LoadSettingsText(const char* fileName, SettingsText* loaded, std::string* foundAt = nullptr) {
  std::vector<std::string> tried;
  int handle = LocateSettingsFile(fileName, &tried);
  if (handle < 0) return kNoFile;
  if (foundAt != nullptr) *foundAt = tried.back();
  int64_t fileLength = platform::FileLength(handle);
  if (fileLength >= kMaxSettingsLength) {
    platform::FileClose(handle);
    return kTooLong;
  }
  long length = 0;
  if (fileLength > 0) {
    // The second half takes the text with its line ends made CR LF.
    loaded->block.reset(new (std::nothrow) unsigned char[3 * fileLength]);
    if (loaded->block)
      length =
          platform::FileRead(handle, loaded->block.get(), static_cast<std::size_t>(fileLength));
  }
  platform::FileClose(handle);
  if (length <= 0) return kNoText;
  unsigned char* text = loaded->block.get() + fileLength;
  loaded->length = ExpandBareLineFeeds(loaded->block.get(), length, text);
  loaded->text = text;
  return kFound;
}

// One lookup of key in one section; returns a result code (kFound ... kNoText)
// and leaves the value or the default in dest.
int ReadSettingsKey(const char* section, const char* key, const char* defaultValue, char* dest,
                    int16_t size, const char* fileName) {
  SettingsText loaded;
  const int loadResult = LoadSettingsText(fileName, &loaded);
  if (loadResult != kFound) {
    PutDefault(defaultValue, dest, size);
    return loadResult;
  }
  const unsigned char* text = loaded.text;
  const long length = loaded.length;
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

// --- warnings about lines the reader takes otherwise than they look ---

// The text of the line holding offset at: from its start up to its CR or LF.
struct LineAt {
  long start = 0;
  long end = 0;
  int number = 1;  // counted from 1
};

LineAt FindLine(const unsigned char* text, long length, long at) {
  LineAt line;
  for (long i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line.number;
      line.start = i + 1;
    }
  }
  line.end = line.start;
  while (line.end < length && text[line.end] != '\r' && text[line.end] != '\n') ++line.end;
  return line;
}

// Returns the bytes from..to of text as shown in a warning: control
// characters as '?'.
std::string Shown(const unsigned char* text, long from, long to) {
  std::string shown;
  for (long i = from; i < to; ++i) {
    shown += text[i] < 0x20 || text[i] == 0x7F ? '?' : static_cast<char>(text[i]);
  }
  return shown;
}

// The start of a warning: the file and the line, and the line in quotes.
std::string WarningAt(const std::string& path, const unsigned char* text, const LineAt& line) {
  return path + " line " + std::to_string(line.number) + ": \"" +
         Shown(text, line.start, line.end) + "\"";
}

// A warning and the line it is about, for sorting.
struct Warning {
  int line;
  std::string text;
};

// Returns the next match of key after offset from (in the same section)
// that begins its line, blanks aside; valueAt is kNotFound when none does.
KeyMatch NextKeyLine(const char* key, const unsigned char* text, long length, long from) {
  for (KeyMatch match = FindKeyMatch(key, text, length, from + 2); match.valueAt != kNotFound;
       match = FindKeyMatch(key, text, length, FindLine(text, length, match.keyAt).end + 2)) {
    long start = FindLine(text, length, match.keyAt).start;
    while (start < match.keyAt && IsBlank(text[start])) ++start;
    if (start == match.keyAt) return match;
  }
  return {};
}

// The warnings about the match of key in section, found at match: a key
// found inside a longer word or on a line beginning with ';', and a value
// that a blank cuts short.
void KeyWarnings(const std::string& path, const unsigned char* text, long length,
                 const char* section, const char* key, const KeyMatch& match,
                 std::vector<Warning>* warnings) {
  const LineAt line = FindLine(text, length, match.keyAt);
  long valueEnd = match.valueAt;
  while (valueEnd < length && IsPrintable(text[valueEnd])) ++valueEnd;
  const std::string readAs =
      std::string(key) + "=" + Shown(text, match.valueAt, valueEnd) + " of [" + section + "]";
  const std::string at = WarningAt(path, text, line);
  const bool semicolon = text[line.start] == ';';
  if (semicolon || (match.keyAt > line.start && !IsBlank(text[match.keyAt - 1]))) {
    std::string warning =
        at + " is read as " + readAs +
        (semicolon ? ": a line beginning with ';' is not a comment"
                   : ": the key " + std::string(key) + " is found inside a longer word");
    warning += "; begin the line with '*' or '#' to make it a comment";
    // The line the key was meant to be read from, which the reader never gets to.
    const KeyMatch meant = NextKeyLine(key, text, length, line.end);
    if (meant.valueAt != kNotFound) {
      const LineAt meantLine = FindLine(text, length, meant.keyAt);
      warning += " (\"" + Shown(text, meantLine.start, meantLine.end) + "\" on line " +
                 std::to_string(meantLine.number) + " is not read)";
    }
    warnings->push_back({line.number, warning});
  }
  long rest = valueEnd;
  while (rest < line.end && IsBlank(text[rest])) ++rest;
  if (valueEnd < line.end && IsBlank(text[valueEnd]) && rest < line.end) {
    warnings->push_back({line.number, at + " is read as " + readAs +
                                          ": a value ends at its first blank, and \"" +
                                          Shown(text, rest, line.end) +
                                          "\" is not read; write the value without blanks"});
  }
}

// The warnings about a second header of section: the reader reads the
// first one only, so the keys below a later one are never read.
void HeaderWarnings(const std::string& path, const unsigned char* text, long length,
                    const char* section, std::vector<Warning>* warnings) {
  int first = 0;
  for (long at = 0; at < length; ++at) {
    if (text[at] != '[' || (at > 0 && text[at - 1] != '\n')) continue;
    long name = at + 1;
    while (name < length && IsBlank(text[name])) ++name;
    if (!MatchesAt(text, length, name, section)) continue;
    const LineAt line = FindLine(text, length, at);
    if (first == 0) {
      first = line.number;
      continue;
    }
    warnings->push_back({line.number, WarningAt(path, text, line) + ": [" + section +
                                          "] begins a second time (first on line " +
                                          std::to_string(first) +
                                          "), and only the first is read: the keys below this "
                                          "line are not; move them up into the first [" +
                                          section + "]"});
  }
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

std::vector<std::string> SettingsWarnings(const char* fileName,
                                          std::span<const SettingsLookup> lookups) {
  SettingsText loaded;
  std::string path;
  if (LoadSettingsText(fileName, &loaded, &path) != kFound) return {};
  const unsigned char* text = loaded.text;
  const long length = loaded.length;
  std::vector<Warning> warnings;
  std::vector<std::string> sections = {"COMMON"};
  for (const SettingsLookup& lookup : lookups) {
    if (std::find(sections.begin(), sections.end(), lookup.section) == sections.end()) {
      sections.push_back(lookup.section);
    }
    // The place GetIniSetting takes the value from: the section, else COMMON.
    for (const char* section : {lookup.section, "COMMON"}) {
      const long sectionOffset = FindSettingsSection(section, text, length);
      if (sectionOffset == kNotFound) continue;
      const KeyMatch match = FindKeyMatch(lookup.key, text, length, sectionOffset);
      if (match.valueAt == kNotFound) continue;
      KeyWarnings(path, text, length, section, lookup.key, match, &warnings);
      break;
    }
  }
  for (const std::string& section : sections) {
    HeaderWarnings(path, text, length, section.c_str(), &warnings);
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
  std::vector<std::string> lines;
  for (const Warning& warning : warnings) {
    if (std::find(lines.begin(), lines.end(), warning.text) == lines.end()) {
      lines.push_back(warning.text);
    }
  }
  return lines;
}

std::string FoundSettingsFile(const char* fileName) {
  std::vector<std::string> tried;
  const int handle = LocateSettingsFile(fileName, &tried);
  if (handle < 0) return "";
  platform::FileClose(handle);
  return tried.back();
}
