// The map from VBBS file databases to PCBoard conferences: one rule a line,
// "PATTERN CONFERENCE [DIRNAME]", read from its text, and the rule a
// database name matches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace areaxfer {

// Most bytes a map file may hold.
inline constexpr std::size_t kMaxAreaMapBytes = 1 << 20;

// Longest DIRNAME: a DOS name of eight characters, a dot and three more.
inline constexpr std::size_t kMaxDirNameLength = 12;

// Highest conference number a rule may name.
inline constexpr int32_t kHighestMapConference = 32767;

// One rule of the map.
struct AreaRule {
  std::string pattern;  // database name with * and ? wildcards, compared without regard to case
  int16_t conference = 0;
  std::string dirName;  // the DIR file's name instead of the database's, or ""
  int line = 0;         // its line in the map file, from 1
};

// The rules of a map, in the order of their lines.
struct AreaMap {
  std::vector<AreaRule> rules;
};

// Why a map text is not a map.
struct AreaMapError {
  int line = 0;      // the line at fault, or 0 for the whole file
  std::string text;  // what is wrong with it
};

// Reads the rules of text into *map. Lines end in LF or CR LF; blank lines,
// lines beginning with '#' (after blanks) and everything from a word
// beginning with '#' after a rule's fields are skipped. Returns true, or
// false with *error naming the first line that is not a rule: fewer than
// two fields or more than three, a pattern of more than eight characters
// besides '*' (it matches no database name), a conference that is not a
// number from 0 to 32767, a DIRNAME that is not a plain DOS file name, or a
// NUL byte.
bool ParseAreaMap(std::string_view text, AreaMap* map, AreaMapError* error);

// Returns true when name matches pattern without regard to case: '*'
// stands for any run of characters (also none), '?' for any one.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Returns the first rule that name matches, or nullptr.
const AreaRule* FindAreaRule(const AreaMap& map, std::string_view name);

// Returns the conferences the rules name, each once, in ascending order.
std::vector<int16_t> MapConferences(const AreaMap& map);

// One database of a starting map.
struct StartingRule {
  std::string name;         // the database's name
  std::string description;  // its description, or ""
};

// Returns the text of a starting map: a comment header saying the format,
// then a rule per database of rules giving it conference, in their order,
// each with the database's description as a comment after it (a name with
// a blank, or beginning with '#', has '?' there). Lines end in LF.
std::string StartingMapText(const std::vector<StartingRule>& rules, int conference);

}  // namespace areaxfer
