// The map's reader and matcher.
#include "areaxfer/area_map.h"

#include <algorithm>

#include "areaxfer/dos_names.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

// Turns the text of a map into an ordered list of rules and finds the rule for a database name.
// ParseAreaMap cuts the text into lines and hands each one that is not blank or a comment to
// ReadRule, which splits it with Words and checks the fields; the first bad line ends the reading.
// FindAreaRule tries the rules in file order with MatchesPattern, so their order decides.
// StartingMapText goes the other way, and replaces the characters in names and descriptions that
// the reader would take for something else.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns the words of line, up to a word beginning with '#'.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into line and last no longer than its text.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    // '#' is looked for only where a word begins: "B 2 C #y z" gives B, 2 and C, while "1#x" stays
    // one word.
    if (at == line.size() || line[at] == '#') break;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Returns text for a message: control characters as '?', at most 40
// characters ("..." after a longer one).
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (char c : text.substr(0, kShown)) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing for control
    // characters.
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// Reads one rule line into *rule. Returns "" or what is wrong with it.
std::string ReadRule(std::string_view line, AreaRule* rule) {
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 2 || words.size() > 3) {
    return Quoted(line) + " is not a rule: PATTERN CONFERENCE [DIRNAME] is expected";
  }
  const std::string_view pattern = words[0];
  // '*' can stand for nothing and is not counted, but '?' takes up one character of the name and
  // is. "********ABCDEFGH***" counts 8 and passes; "ABCDEFGHI" counts 9 and is refused.
  if (std::count_if(pattern.begin(), pattern.end(), [](char c) { return c != '*'; }) > 8) {
    return "pattern " + Quoted(pattern) +
           " is longer than a database name (8 characters): it matches none";
  }
  const std::string_view number = words[1];
  // Five digits are enough for 32767. A sign fails the digit test, and "000001" fails on its
  // length although its value would fit.
  const bool digits = number.size() <= 5 && std::all_of(number.begin(), number.end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  // -1 sends a word that is not a number into the range test below, so both faults share one
  // message.
  const int64_t conference =
      digits ? texttools::ReadDecimal(number, texttools::kLongRange) : int64_t{-1};
  if (conference < 0 || conference > kHighestMapConference) {
    return "conference " + Quoted(number) + " is not a number from 0 to " +
           std::to_string(kHighestMapConference);
  }
  std::string dirName;
  if (words.size() == 3) {
    dirName = std::string(words[2]);
    if (dirName.size() > kMaxDirNameLength || !IsSafeDatabaseName(dirName.c_str())) {
      return "DIR file name " + Quoted(words[2]) +
             " is not a plain DOS file name (1 to 8 letters, digits or !#$%&'()-@^_`{}~, an "
             "optional extension of 1 to 3, no device name such as CON)";
    }
  }
  // The fields are stored only after every check has passed, and the range test above makes the
  // cast to 16 bits exact.
  rule->pattern = std::string(pattern);
  rule->conference = static_cast<int16_t>(conference);
  rule->dirName = std::move(dirName);
  return "";
}

}  // namespace

bool ParseAreaMap(std::string_view text, AreaMap* map, AreaMapError* error) {
  // The old rules go first, so a map can be read into again. After a failure the map holds the
  // rules of the lines before the bad one.
  map->rules.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // find gives npos on a last line without LF, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // For a final "LAST 3" end is 6, and min(7, 6) keeps the removal within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // This comes before ReadRule, which passes the DIRNAME on as a C string that would end at a
    // NUL.
    if (line.find('\0') != std::string_view::npos) {
      *error = {lineNumber, "a NUL byte: the map is a text file"};
      return false;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    // A skipped line has already been counted, so rule and error numbers agree with the file.
    if (first == std::string_view::npos || line[first] == '#') continue;
    AreaRule rule;
    rule.line = lineNumber;
    if (std::string why = ReadRule(line, &rule); !why.empty()) {
      *error = {lineNumber, std::move(why)};
      return false;
    }
    map->rules.push_back(std::move(rule));
  }
  return true;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one back-up point: the last '*' seen.
  std::size_t p = 0, n = 0;
  // star is the place of the last '*' in the pattern, npos before there is one; resume is where in
  // the name the text after that '*' is being tried.
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || texttools::UpperAscii(pattern[p]) ==
                                                               texttools::UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the rest is tried again. "A*B*C"
      // on "ABCBC" first spends its C on the third character, finds name left over, and backs up
      // until C meets the last one.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so anything but '*' left in the pattern is unmatched: "FILES" fails on
  // "FILE".
  return p == pattern.size();
}

const AreaRule* FindAreaRule(const AreaMap& map, std::string_view name) {
  for (const AreaRule& rule : map.rules) {
    // The pointer goes into map.rules and is void once the rules are changed or read again.
    if (MatchesPattern(rule.pattern, name)) return &rule;
  }
  return nullptr;
}

std::vector<int16_t> MapConferences(const AreaMap& map) {
  std::vector<int16_t> conferences;
  for (const AreaRule& rule : map.rules) conferences.push_back(rule.conference);
  std::sort(conferences.begin(), conferences.end());
  // unique drops only equal neighbours, hence the sort before it: 12, 3, 12, 0, 3 becomes 0, 3,
  // 12.
  conferences.erase(std::unique(conferences.begin(), conferences.end()), conferences.end());
  return conferences;
}

std::string StartingMapText(const std::vector<StartingRule>& rules, int conference) {
  std::string text =
      "# areaxfer map: which conference each VBBS file database goes to.\n"
      "# One rule a line: PATTERN CONFERENCE [DIRNAME]\n"
      "#   PATTERN     a database name, any case; * any characters, ? any one\n"
      "#   CONFERENCE  the PCBoard conference number\n"
      "#   DIRNAME     the DIR file's name instead of the database's (a DOS name)\n"
      "# The first rule that matches a database wins; a database no rule\n"
      "# matches is not converted. Lines beginning with # are comments, and so\n"
      "# is the rest of a line from a # after the fields.\n"
      "# Run: areaxfer --map <this file>\n"
      "\n";
  for (const StartingRule& rule : rules) {
    std::string pattern = rule.name;
    // A blank would end the pattern, a leading '#' make a comment of it.
    for (char& c : pattern) {
      // '?' still matches the character it replaces, so "MY?AREA" finds "MY AREA".
      if (IsBlank(c) || static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    if (!pattern.empty() && pattern[0] == '#') pattern[0] = '?';
    std::string line = pattern;
    // The number starts in the tenth column, or one blank after a name too long for that, so the
    // two never run together.
    line.resize(std::max<std::size_t>(line.size() + 1, 9), ' ');
    line += std::to_string(conference);
    if (!rule.description.empty()) {
      line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
      line += "# ";
      for (char c : rule.description) {
        // A line break kept here would end the comment and have the rest of the description read
        // as a rule.
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
      }
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace areaxfer
