// The map's reader and matcher: which lines are rules, which are refused
// and why, how patterns match database names, and that a starting map reads
// back as the rules it was written from.
#include "areaxfer/area_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace areaxfer {

namespace {

// Returns the rules of text as "PATTERN CONFERENCE DIRNAME @line" lines.
std::vector<std::string> Rules(const std::string& text) {
  AreaMap map;
  AreaMapError error;
  // EXPECT is used because the ASSERT macros work only in functions returning void; after a failed
  // parse the rules read so far are still returned and compared.
  EXPECT_TRUE(ParseAreaMap(text, &map, &error)) << error.line << ": " << error.text;
  std::vector<std::string> rules;
  for (const AreaRule& rule : map.rules) {
    // A rule without a DIRNAME leaves two blanks before the '@', as in "UTIL* 1  @3".
    rules.push_back(rule.pattern + " " + std::to_string(rule.conference) + " " + rule.dirName +
                    " @" + std::to_string(rule.line));
  }
  return rules;
}

TEST(AreaMapRead, RulesCommentsBlankLinesAndLineEnds) {
  const std::string text =
      "# the board's map\r\n"
      "\r\n"
      "UTIL*  1\r\n"
      "   \t  \n"
      "  # an indented comment\n"
      "GAMES\t2\tPLAY\n"
      "files 0 FILES.DIR   # a comment after the fields\n"
      "?X*  32767\r\n"
      "LAST 3";  // no line end after the last line
  EXPECT_EQ(Rules(text), (std::vector<std::string>{
                             "UTIL* 1  @3",
                             "GAMES 2 PLAY @6",
                             "files 0 FILES.DIR @7",
                             "?X* 32767  @8",
                             "LAST 3  @9",
                         }));
}

TEST(AreaMapRead, TrailingCommentAndEmptyMap) {
  // In the first line the comment stands where a DIRNAME could, and must not be taken for one.
  EXPECT_EQ(Rules("A 1 #x\nB 2 C #y z\n"), (std::vector<std::string>{"A 1  @1", "B 2 C @2"}));
  EXPECT_EQ(Rules(""), std::vector<std::string>{});
  EXPECT_EQ(Rules("# only comments\n\n"), std::vector<std::string>{});
}

// Each text has one bad line, and the number expected is that line's, also after good rules or
// blank lines. The NUL case passes its length, 9, because a string made from the bare literal
// would stop at the NUL.
TEST(AreaMapRead, LinesThatAreNotRulesAreRefusedWithTheirNumber) {
  struct Case {
    std::string text;
    int line;
    const char* says;  // part of the message
  } cases[] = {
      {"A 1\nFILES\n", 2, "is not a rule"},
      {"A 1 B C\n", 1, "is not a rule"},
      {"A 1 B C # comment\n", 1, "is not a rule"},
      {"\n\nA one\n", 3, "conference \"one\" is not a number"},
      {"A -1\n", 1, "is not a number from 0 to 32767"},
      {"A 32768\n", 1, "is not a number from 0 to 32767"},
      {"A 1x\n", 1, "is not a number"},
      {"A 000001\n", 1, "is not a number"},  // more digits than a conference has
      {"A 1#x\n", 1, "conference \"1#x\""},  // a '#' inside a word begins no comment
      {"A 1 CON\n", 1, "DIR file name \"CON\" is not a plain DOS file name"},
      {"A 1 NUL.TXT\n", 1, "not a plain DOS file name"},
      {"A 1 TOOLONGNAME\n", 1, "not a plain DOS file name"},
      {"A 1 NAME.LONG\n", 1, "not a plain DOS file name"},
      {"A 1 A*B\n", 1, "not a plain DOS file name"},
      {"A 1 ..\n", 1, "not a plain DOS file name"},
      {"A 1 A/B\n", 1, "not a plain DOS file name"},
      {"ABCDEFGHI 1\n", 1, "longer than a database name"},
      {std::string("A 1\nB 2\0\n", 9), 2, "a NUL byte"},
      {"A 1\r\n\x1B[2J 1 X Y\r\n", 2, "\"?[2J 1 X Y\" is not a rule"},  // shown safely
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A map and error of its own for each case keeps the result of an earlier one from passing for
    // this one's.
    AreaMap map;
    AreaMapError error;
    EXPECT_FALSE(ParseAreaMap(c.text, &map, &error));
    EXPECT_EQ(error.line, c.line);
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(error.text.find(c.says), std::string::npos) << error.text;
  }
}

TEST(AreaMapRead, LongestAcceptedFields) {
  // Each field is at its limit: 8 characters besides the 11 stars, the highest conference, and a
  // DIRNAME of 12 characters.
  EXPECT_EQ(Rules("********ABCDEFGH***  32767  ABCDEFGH.XYZ\n"),
            (std::vector<std::string>{"********ABCDEFGH*** 32767 ABCDEFGH.XYZ @1"}));
}

// The pairs cover the empty name, stars that take nothing, and the backing up of "A*B*C" on
// "ABCBC". The last two hold case folding to ASCII: byte E4 is not taken for an 'a' but matches
// itself.
TEST(AreaMapMatch, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"FILES", "files", true},   {"FILES", "FILES2", false},
      {"FILES", "FILE", false},   {"*", "", true},
      {"*", "ANY", true},         {"?", "", false},
      {"?", "A", true},           {"?", "AB", false},
      {"UTIL*", "UTIL", true},    {"UTIL*", "utilities", true},
      {"*S", "GAMES", true},      {"*S", "GAMESX", false},
      {"A*B*C", "AxxBxxC", true}, {"A*B*C", "AxxCxxB", false},
      {"A*B*C", "ABCBC", true},   {"*A*", "BAB", true},
      {"G?MES", "GAMES", true},   {"G?MES", "GMES", false},
      {"**?", "X", true},         {"a*", "\xE4Z", false},
      {"\xE4*", "\xE4Z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
  }
}

TEST(AreaMapMatch, FirstMatchingRuleWins) {
  AreaMap map;
  AreaMapError error;
  // "games" fits all three rules and "GOLF" the last two, so the line numbers below prove the
  // order of the search. The ASSERT guards them: on an empty map FindAreaRule returns nullptr,
  // which they would dereference.
  ASSERT_TRUE(ParseAreaMap("GAMES 2 PLAY\nG* 3\n* 0\n", &map, &error));
  EXPECT_EQ(FindAreaRule(map, "games")->line, 1);
  EXPECT_EQ(FindAreaRule(map, "GOLF")->line, 2);
  EXPECT_EQ(FindAreaRule(map, "UTILS")->line, 3);
  // The same map is read into again. Were the old rules kept, "* 0" would still match GAMES below.
  ASSERT_TRUE(ParseAreaMap("UTIL* 1\n", &map, &error));
  EXPECT_EQ(FindAreaRule(map, "GAMES"), nullptr);
}

TEST(AreaMapMatch, ConferencesEachOnceInOrder) {
  AreaMap map;
  AreaMapError error;
  ASSERT_TRUE(ParseAreaMap("A 12\nB 3\nC 12\nD 0\nE 3\n", &map, &error));
  EXPECT_EQ(MapConferences(map), (std::vector<int16_t>{0, 3, 12}));
}

// A starting map is a map: every database comes back as a rule of its own,
// to the conference written, in order, also for names a rule cannot hold
// as they are.
TEST(StartingMap, ReadsBackAsOneRulePerDatabase) {
  // Besides a plain entry there is a name with a blank, one beginning with '#', one of the full
  // eight characters, and a description with a line break, an escape and a '#' of its own.
  const std::vector<StartingRule> databases = {
      {"FILES", "All kinds of files"},
      {"MY AREA", "A name with a blank"},
      {"#HASH", ""},
      {"LONGNAME", "Line\nbreak and \x1B escape # and a hash"},
  };
  const std::string text = StartingMapText(databases, 7);
  // rfind with position 0 can match only at the start, so this tests how the text begins.
  EXPECT_EQ(text.rfind("# areaxfer map", 0), 0u);
  // The expected text fixes the columns too: "FILES" is padded to 9 characters before the number,
  // and the line to 16 before the '#'.
  EXPECT_NE(text.find("FILES    7      # All kinds of files\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LONGNAME 7      # Line?break and ? escape # and a hash\n"),
            std::string::npos)
      << text;
  AreaMap map;
  AreaMapError error;
  ASSERT_TRUE(ParseAreaMap(text, &map, &error)) << error.line << ": " << error.text;
  // The count shows that no header line or broken description was read as a rule, and it keeps the
  // indexes below in range.
  ASSERT_EQ(map.rules.size(), databases.size());
  for (std::size_t i = 0; i < databases.size(); ++i) {
    SCOPED_TRACE(databases[i].name);
    EXPECT_EQ(map.rules[i].conference, 7);
    EXPECT_EQ(map.rules[i].dirName, "");
    // Comparing addresses shows that each database is found by its own rule, not by an earlier one
    // that happens to match. "#HASH" gets there through "?HASH".
    EXPECT_EQ(FindAreaRule(map, databases[i].name), &map.rules[i]);
  }
}

}  // namespace

}  // namespace areaxfer
