// The walk of a table of options over its documents.
#include "settings/option_documents.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

#include "platform/dos_file.h"
#include "settings/ini_settings.h"
#include "settings/text_tools.h"

namespace options {

namespace {

// Returns the lines of text, each without its CR LF or LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Returns text upper-cased, as section and key names compare.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = texttools::UpperAscii(c);
  return upper;
}

// Returns the bytes of the file at path ("" when it cannot be read).
std::string ReadText(const char* path) {
  std::string text;
  const int handle = platform::FileOpen(path, platform::kAccessRead);
  if (handle < 0) return text;
  const int64_t length = platform::FileLength(handle);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  const long read = platform::FileRead(handle, text.data(), text.size());
  platform::FileClose(handle);
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return text;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// True when text holds name with no letter or digit right before or after it.
bool HasWord(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    if ((at == 0 || !IsNameCharacter(text[at - 1])) &&
        (after == text.size() || !IsNameCharacter(text[after]))) {
      return true;
    }
  }
  return false;
}

// True when a line of help, after its blanks, begins with name.
bool HasHelpLine(std::string_view help, std::string_view name) {
  for (std::string_view line : Lines(help)) {
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.substr(0, name.size()) == name) return true;
  }
  return false;
}

// Returns the first word of each entry tag of a manual page (the line after
// a .TP), its font macro left out and its escapes \- and \e read as - and \.
std::set<std::string> ManPageEntries(std::string_view manPage) {
  std::set<std::string> entries;
  const std::vector<std::string_view> lines = Lines(manPage);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string_view tag = lines[i + 1];
    if (!tag.empty() && tag[0] == '.') tag.remove_prefix(std::min(tag.find(' '), tag.size()));
    tag.remove_prefix(std::min(tag.find_first_not_of(" \""), tag.size()));
    std::string word;
    for (std::size_t at = 0; at < tag.size() && tag[at] != ' ' && tag[at] != '"'; ++at) {
      if (tag[at] == '\\' && at + 1 < tag.size()) {
        ++at;
        word += tag[at] == 'e' ? '\\' : tag[at];
      } else {
        word += tag[at];
      }
    }
    entries.insert(word);
  }
  return entries;
}

// Returns the key of a Key=value line (blanks before the '=' allowed), or
// "" for any other line.
std::string_view KeyOfLine(std::string_view line) {
  std::string_view key = line.substr(0, line.find('='));
  if (key.size() == line.size()) return {};
  key = key.substr(0, key.find_last_not_of(" \t") + 1);
  if (key.empty() || !std::all_of(key.begin(), key.end(), IsNameCharacter)) return {};
  return key;
}

// The value written for each section and key of a settings file's text, as
// far as the Key=value lines show it: up to the first blank.
using WrittenValues = std::map<std::pair<std::string, std::string>, std::string>;

WrittenValues ValuesWritten(std::string_view text) {
  WrittenValues values;
  std::string section;
  for (std::string_view line : Lines(text)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::string_view name = line.substr(1, line.find(']') - 1);
      name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
      section = Upper(name.substr(0, name.find_last_not_of(" \t") + 1));
      continue;
    }
    const std::string_view key = KeyOfLine(line);
    if (key.empty()) continue;
    std::string_view value = line.substr(line.find('=') + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    value = value.substr(0, std::min(value.find_first_of(" \t"), value.size()));
    values[{section, Upper(key)}] = std::string(value);
  }
  return values;
}

// Returns the line about a key the sample does not set as the reader reads
// it, or "".
std::string SampleKeyNote(const OptionRow& row, const WrittenValues& written,
                          const char* samplePath) {
  const std::string key = Upper(row.key.name);
  auto found = written.find({Upper(row.key.section), key});
  if (found == written.end()) found = written.find({"COMMON", key});
  const std::string where = std::string(row.key.name) + " of [" + row.key.section + "]";
  if (found == written.end()) return "the sample settings file leaves out " + where;
  const std::size_t size = row.key.chars != 0 ? row.key.chars + 1 : row.size;
  std::string value(std::max<std::size_t>(size, 1), '\0');
  const int16_t result = GetIniSetting(row.key.section, row.key.name, "", value.data(),
                                       static_cast<int16_t>(value.size()), samplePath);
  value.resize(value.find('\0'));
  if (result == 0 && value == found->second) return "";
  return "the sample settings file sets " + where + " to \"" + found->second +
         "\", which the settings reader reads as \"" + value + "\"";
}

}  // namespace

std::vector<std::string> UndocumentedOptions(std::span<const OptionRow> table,
                                             std::string_view help, std::string_view manPage,
                                             const char* samplePath) {
  std::vector<std::string> notes;
  const std::set<std::string> entries = ManPageEntries(manPage);
  for (const OptionRow& row : table) {
    for (const char* name : {row.dosSwitch, row.longName}) {
      if (name == nullptr) continue;
      if (!HasHelpLine(help, name)) notes.push_back("--help has no line for " + std::string(name));
      if (entries.count(name) == 0)
        notes.push_back("the manual page has no entry for " + std::string(name));
    }
  }
  const WrittenValues written = ValuesWritten(ReadText(samplePath));
  for (const OptionRow* row : KeyRows(table)) {
    const std::string name = row->key.name;
    const std::string section = "[" + std::string(row->key.section) + "]";
    if (!HasWord(help, name) || help.find(section) == std::string_view::npos) {
      notes.push_back("--help does not name " + name + " of " + section);
    }
    if (entries.count(name) == 0) notes.push_back("the manual page has no entry for " + name);
    if (std::string note = SampleKeyNote(*row, written, samplePath); !note.empty()) {
      notes.push_back(note);
    }
  }
  return notes;
}

std::vector<std::string> SettingsLinesNotUnderstood(std::string_view text) {
  std::vector<std::string> notes;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const bool comment = !line.empty() && (line[0] == '*' || line[0] == '#' ||
                                           texttools::StartsWithNoCase(line, "REM"));
    const bool keyLine = !KeyOfLine(line).empty();
    const std::string at = "line " + std::to_string(i + 1) + " \"" + std::string(line) + "\"";
    if (comment && i == 0) {
      notes.push_back(at + ": the first line is never read as a comment");
    } else if (!line.empty() && !comment && line[0] != '[' && !keyLine) {
      notes.push_back(at + ": not a comment (*, # or REM), a [SECTION] or a Key=value line");
    }
  }
  return notes;
}

}  // namespace options
