/*
 * Runs the table functions over one small table and two policies with opposite rules, and compares
 * fields, notes and help text with written-out expectations. Most tests walk a list of cases, each
 * starting from a fresh Settings and checked for what was set and what was told. The long-option
 * tests send the same arguments through both readers, because the two must agree on which
 * arguments are values. The settings test reads a file from a temporary directory, and the help
 * test has a table of its own.
 */
#include "settings/option_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace {

using options::OptionRow;
using options::RunAction;
using options::SettingKey;
using options::Storage;
using options::SwitchPolicy;
using options::ValueKind;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The array sizes fix the cuts that the tests expect, one byte of each going to the terminator:
// Name keeps 8 characters, Count 5, Yes and Code 2. Changing a size changes expected values and
// notes below.
struct Settings {
  char Yes[3];
  char Name[9];
  char Count[6];
  char Code[3];
  int Level;
  long Big;
};

// Gives two designated initialisers at once. C++ wants these in the order of OptionRow's members,
// so FIELD has to stand after .kind and before .storage or .defaultValue.
#define FIELD(f) .offset = offsetof(Settings, f), .size = sizeof(Settings::f)

// Every kind of option once. The keys are read in the order Count, Yes,
// Code (not the order of the rows); Code reads one character of three.
const OptionRow kTable[] = {
    {.dosSwitch = "/YN=",
     .key = SettingKey{"PROG", "Yes", 1, 0},
     .kind = ValueKind::kLetter,
     FIELD(Yes),
     .defaultValue = "Y"},
    {.dosSwitch = "/NAME=", .kind = ValueKind::kText, FIELD(Name), .defaultValue = ""},
    {.dosSwitch = "/CNT=",
     .key = SettingKey{"PROG", "Count", 0, 0},
     .kind = ValueKind::kNumberText,
     FIELD(Count),
     .defaultValue = "32767"},
    {.dosSwitch = "/CODE=",
     .key = SettingKey{"OTHER", "Code", 2, 1},
     .kind = ValueKind::kNumberText,
     FIELD(Code),
     .defaultValue = "0"},
    {.dosSwitch = "/OFF", .kind = ValueKind::kFlag, FIELD(Code), .flagValue = "0"},
    {.dosSwitch = "/LV=",
     .kind = ValueKind::kNumber,
     FIELD(Level),
     .storage = Storage::kInt,
     .defaultValue = "20",
     .counted = 3},
    {.dosSwitch = "/BIG=",
     .kind = ValueKind::kNumber,
     FIELD(Big),
     .storage = Storage::kLong,
     .defaultValue = "0"},
    {.dosSwitch = "/?", .kind = ValueKind::kRunAction, .action = RunAction::kUsage},
    {.longName = "--help", .kind = ValueKind::kRunAction, .action = RunAction::kHelp},
    {.longName = "--version", .kind = ValueKind::kRunAction, .action = RunAction::kVersion},
    {.longName = "--dry-run", .kind = ValueKind::kRunAction, .action = RunAction::kDryRun},
    {.longName = "--log",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kLog,
     .longValue = options::LongValue::kNext,
     .valueHint = "FILE"},
    {.longName = "--map",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kMap,
     .longValue = options::LongValue::kNext},
    {.longName = "--answer",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kAnswer,
     .longValue = options::LongValue::kJoined},
};

#undef FIELD

// The brackets show in the expected notes that both {arg} and {value} went through the policy's
// shown function.
std::string Bracketed(std::string_view text) { return "<" + std::string(text) + ">"; }

// The rules of a DOS program that stops at /H and shows arguments through
// a function, and those of one that knows a list of usage words.
const SwitchPolicy kFirstLetter = {
    .usage = options::UsageForm::kFirstLetter,
    .usageWords = {},
    .longNamesCaseBlind = false,
    .emptyArgumentsIgnored = false,
    .range = texttools::kInt16Range,
    .blanks = texttools::LeadingBlanks::kSpaceAndTab,
    .numberCheck = options::NumberCheck::kWholeValue,
    .shown = Bracketed,
    .wording = {.notASwitch = "{arg}: not a switch",
                .unknownSwitch = "{arg}: unknown",
                .missingSeparator = "{arg}: as in {switch}...",
                .notANumber = "{arg}: {value} is no number, {number} used",
                .numberCut = nullptr},
};

// "/H" is not among the words, so under this policy it is an unknown switch. Words are compared
// whole and case-blind, so "help" matches.
const char* const kWords[] = {"/?", "HELP"};

// The null missingSeparator sends a bare "/NAME" to the unknownSwitch line. numberCut has to be
// set because kCountedCharacters uses it, while kFirstLetter checks the whole value and can leave
// it null.
const SwitchPolicy kListedWords = {
    .usage = options::UsageForm::kListedWords,
    .usageWords = kWords,
    .longNamesCaseBlind = true,
    .emptyArgumentsIgnored = true,
    .range = texttools::kLongRange,
    .blanks = texttools::LeadingBlanks::kAllWhiteSpace,
    .numberCheck = options::NumberCheck::kCountedCharacters,
    .shown = nullptr,
    .wording = {.notASwitch = "p: '{arg}' not a switch",
                .unknownSwitch = "p: '{arg}' unknown",
                .missingSeparator = nullptr,
                .notANumber = "p: '{arg}' not a number, {number}",
                .numberCut = "p: '{arg}' {counted} count, {number}"},
};

// Settings as a file would leave them: Yes holds "YE" (of "YES").
Settings Start() {
  Settings s;
  std::memset(&s, 0, sizeof s);
  std::strcpy(s.Yes, "YE");
  std::strcpy(s.Count, "32767");
  std::strcpy(s.Code, "0");
  s.Level = 20;
  return s;
}

// Takes args by value, so the program name put in front does not reach the caller's case; settings
// is changed in place for the caller to examine.
options::SwitchPass Apply(const SwitchPolicy& policy, Settings& settings,
                          std::vector<const char*> args) {
  // The reader starts at argv[1]; without this entry the first real argument would be passed over.
  args.insert(args.begin(), "prog");
  return options::ApplySwitches(kTable, policy, &settings, static_cast<int>(args.size()),
                                args.data());
}

options::RunRequests Requests(const SwitchPolicy& policy, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return options::ReadRunRequests(kTable, policy, static_cast<int>(args.size()), args.data());
}

TEST(ApplySwitchesTest, EachKindOfValue) {
  struct Case {
    std::vector<const char*> args;
    std::string yes, name, count, code;
    int level;
    long big;
  };
  // "/CNT=123456" is text, cut to the 5 characters Count holds; "/LV=1000" is a number of which 3
  // characters count, giving 100. "/CODE=" and "/OFF" write the same field, so their order
  // decides. In the last case nothing is set: X stands where the separator belongs, "/NAME" ends
  // there, "NAME=X" lacks the slash and "/CNT 5" has a blank.
  const Case cases[] = {
      {{}, "YE", "", "32767", "0", 20, 0},
      {{"/yn=no"}, "nE", "", "32767", "0", 20, 0},  // the first character only
      {{"-YN:"}, "", "", "32767", "0", 20, 0},
      {{"/NAME=ABCDEFGHIJKL"}, "YE", "ABCDEFGH", "32767", "0", 20, 0},
      {{"/name:A", "-Name=B"}, "YE", "B", "32767", "0", 20, 0},  // the later one wins
      {{"/CNT=123456"}, "YE", "", "12345", "0", 20, 0},
      {{"/CODE=7", "/OFF"}, "YE", "", "32767", "0", 20, 0},
      {{"/OFF", "/CODE=7"}, "YE", "", "32767", "7", 20, 0},
      {{"/CODE=7", "/office"}, "YE", "", "32767", "0", 20, 0},  // a flag is a prefix
      {{"/LV=1000"}, "YE", "", "32767", "0", 100, 0},
      {{"/BIG=-70000"}, "YE", "", "32767", "0", 20, -32768},  // saturated at 16 bits
      {{"/NAMEX=1", "/NAME", "NAME=X", "/CNT 5"}, "YE", "", "32767", "0", 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.front());
    Settings s = Start();
    Apply(kFirstLetter, s, c.args);
    EXPECT_EQ(s.Yes, c.yes);
    EXPECT_EQ(s.Name, c.name);
    EXPECT_EQ(s.Count, c.count);
    EXPECT_EQ(s.Code, c.code);
    EXPECT_EQ(s.Level, c.level);
    EXPECT_EQ(s.Big, c.big);
  }
  // The same argument under kLongRange, which holds -70000: the saturation above comes from the
  // policy, not from the field.
  Settings s = Start();
  Apply(kListedWords, s, {"/BIG=-70000"});
  EXPECT_EQ(s.Big, -70000);
}

TEST(ApplySwitchesTest, LinesAboutArgumentsNotUnderstood) {
  struct Case {
    const SwitchPolicy* policy;
    std::vector<const char*> args;
    std::vector<std::string> notes;
  };
  // A newline before the 3 is told under kSpaceAndTab, which reads 0, and accepted under
  // kAllWhiteSpace. "/CODE=123" is cut at 2 characters because Code has 3 bytes, so the line tells
  // 12. "/BIG=12x" is told as not a number with 12 read, but "/BIG=99999999999" gets no line,
  // since only the spelling is checked and not the range.
  const Case cases[] = {
      {&kFirstLetter, {"/YN=N", "/NAME=X", "--help", "--dry-run"}, {}},
      {&kFirstLetter, {"UTILS", ""}, {"<UTILS>: not a switch", "<>: not a switch"}},
      {&kFirstLetter, {"-name", "/Cnt"}, {"<-name>: as in -NAME=...", "</Cnt>: as in /CNT=..."}},
      {&kFirstLetter,
       {"/X=1", "/", "--HELP"},
       {"</X=1>: unknown", "</>: unknown", "<--HELP>: unknown"}},
      {&kFirstLetter, {"/CNT=2x"}, {"</CNT=2x>: <2x> is no number, 2 used"}},
      // The whole value counts, not the characters kept.
      {&kFirstLetter,
       {"/CNT=123456", "/CNT=12345x"},
       {"</CNT=12345x>: <12345x> is no number, 12345 used"}},
      {&kFirstLetter, {"/LV=\n3", "/LV= 3"}, {"</LV=\n3>: <\n3> is no number, 0 used"}},
      {&kListedWords, {"", "help", "/?", "--HELP", "--Dry-Run", "/OFF"}, {}},
      {&kListedWords,
       {"FOO", "/NAME", "/H"},
       {"p: 'FOO' not a switch", "p: '/NAME' unknown", "p: '/H' unknown"}},
      {&kListedWords,
       {"/CODE=123", "/CODE=x", "/CODE=12"},
       {"p: '/CODE=123' 2 count, 12", "p: '/CODE=x' not a number, 0"}},
      {&kListedWords,
       {"/LV=1000", "/LV=\n3", "/BIG=12x", "/BIG=99999999999"},
       {"p: '/LV=1000' 3 count, 100", "p: '/BIG=12x' not a number, 12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Settings s = Start();
    const options::SwitchPass pass = Apply(*c.policy, s, c.args);
    EXPECT_FALSE(pass.usage);
    EXPECT_EQ(pass.notes, c.notes);
  }
}

TEST(ApplySwitchesTest, UsageRequests) {
  // A first letter H, h or ? stops the pass: what came before is applied
  // and told, what follows is not.
  for (const char* request : {"/?", "-h", "/Hello", "?", "help", "Hx"}) {
    SCOPED_TRACE(request);
    Settings s = Start();
    // Each request stands between two pairs of arguments; had the pass gone on, Name would be "B"
    // and a second note would tell of "/Y=2".
    const options::SwitchPass pass =
        Apply(kFirstLetter, s, {"/NAME=A", "/X=1", request, "/NAME=B", "/Y=2"});
    EXPECT_TRUE(pass.usage);
    EXPECT_STREQ(s.Name, "A");
    EXPECT_EQ(pass.notes, std::vector<std::string>{"</X=1>: unknown"});
  }
  // Listed words are passed over, the pass goes on.
  Settings s = Start();
  const options::SwitchPass pass = Apply(kListedWords, s, {"/NAME=A", "help", "/NAME=B"});
  EXPECT_FALSE(pass.usage);
  EXPECT_STREQ(s.Name, "B");
  EXPECT_TRUE(pass.notes.empty());
}

TEST(ReadRunRequestsTest, FirstRequestDecidesAndEveryOptionCounts) {
  struct Case {
    const SwitchPolicy* policy;
    std::vector<const char*> args;
    RunAction first;
    std::vector<RunAction> seen;
  };
  // In the second case first stays kNone: "--HELP" is not spelled exactly, "/?" is left to the
  // switch pass under kFirstLetter, and "--dry-run" does not decide. In the last, "/H" is not a
  // listed word, and "--helpme" is not "--help", which takes no value.
  const Case cases[] = {
      {&kFirstLetter,
       {"/YN=N", "--version", "--help"},
       RunAction::kVersion,
       {RunAction::kVersion, RunAction::kHelp}},
      {&kFirstLetter, {"--HELP", "/?", "--dry-run"}, RunAction::kNone, {RunAction::kDryRun}},
      {&kListedWords,
       {"/name=x", "HeLp", "--help"},
       RunAction::kUsage,
       {RunAction::kUsage, RunAction::kHelp}},
      {&kListedWords,
       {"--Dry-Run", "--VERSION", "/?"},
       RunAction::kVersion,
       {RunAction::kDryRun, RunAction::kVersion, RunAction::kUsage}},
      {&kListedWords, {"/H", "--helpme"}, RunAction::kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const options::RunRequests requests = Requests(*c.policy, c.args);
    EXPECT_EQ(requests.first, c.first);
    for (RunAction action :
         {RunAction::kHelp, RunAction::kVersion, RunAction::kUsage, RunAction::kDryRun}) {
      const bool expected = std::find(c.seen.begin(), c.seen.end(), action) != c.seen.end();
      EXPECT_EQ(requests.Has(action), expected) << static_cast<int>(action);
    }
  }
}

// --log takes the next argument or its "=value"; the last one given wins;
// the value is never read as a switch; given last, its value is missing.
TEST(ReadRunRequestsTest, LogFileValues) {
  struct Case {
    const SwitchPolicy* policy;
    std::vector<const char*> args;
    const char* value;  // the value of --log, "(missing)", or nullptr when not given
    std::vector<std::string> switchNotes;
  };
  // In the first case "/YN=N" is the log's value and sets nothing. "--LOG" is unknown under
  // kFirstLetter, which leaves "x" an argument of its own, while the case-blind policy takes "x"
  // as the value.
  const Case cases[] = {
      {&kFirstLetter, {"--log", "/YN=N", "/CODE=1"}, "/YN=N", {}},
      {&kFirstLetter, {"--log=A.LOG", "--log", "B.LOG", "x"}, "B.LOG", {"<x>: not a switch"}},
      {&kFirstLetter, {"/CODE=1", "--log"}, "(missing)", {}},
      {&kFirstLetter, {"--LOG", "x"}, nullptr, {"<--LOG>: unknown", "<x>: not a switch"}},
      {&kListedWords, {"--LOG", "x"}, "x", {}},
      {&kFirstLetter, {"--logx"}, nullptr, {"<--logx>: unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const options::RunRequests requests = Requests(*c.policy, c.args);
    const options::RunValue* value = requests.Value(RunAction::kLog);
    const std::string got = value == nullptr ? "(none)"
                            : value->missing ? "(missing)"
                                             : value->text;
    EXPECT_EQ(got, c.value != nullptr ? c.value : "(none)");
    EXPECT_EQ(requests.Has(RunAction::kLog), c.value != nullptr);
    Settings settings = Start();
    EXPECT_EQ(Apply(*c.policy, settings, c.args).notes, c.switchNotes);
  }
  // In --help the value's form follows the name.
  const std::string help =
      options::LongOptionHelpLines(kTable, {.indent = 2, .column = 12, .keyColumn = 0});
  // "--log FILE" has 10 characters and is padded to the column of 12; the row has no help, so two
  // blanks end the line.
  EXPECT_NE(help.find("  --log FILE  \n"), std::string::npos) << help;
}

// A long option's value is its own: the argument after --map is never read
// as a switch or a usage request, and the switch pass and the request
// reader agree on which arguments are values.
TEST(ReadRunRequestsTest, LongOptionValues) {
  struct Case {
    const SwitchPolicy* policy;
    std::vector<const char*> args;
    const char* map;     // the value of --map, "(missing)", or nullptr when not given
    const char* answer;  // the same for --answer
    const char* yes;     // the /YN= field after the switch pass
    std::size_t notes;   // lines about arguments not understood
  };
  // "/YN=N" turns "YE" into "NE" only where it is read as a switch, so yes shows how it was taken.
  // "--map=" has an empty value, not a missing one. The 3 notes are for a name with an extra x, a
  // name in the wrong case, and the "x" that the unrecognised "--MAP" does not take.
  const Case cases[] = {
      {&kFirstLetter, {"--map", "help", "/YN=N"}, "help", nullptr, "NE", 0},
      {&kFirstLetter, {"--map", "/?"}, "/?", nullptr, "YE", 0},
      {&kFirstLetter, {"--map", "/YN=X", "/YN=N"}, "/YN=X", nullptr, "NE", 0},
      {&kFirstLetter, {"--map=/YN=X"}, "/YN=X", nullptr, "YE", 0},
      {&kFirstLetter, {"--map=", "/YN=N"}, "", nullptr, "NE", 0},
      {&kFirstLetter, {"/YN=N", "--map"}, "(missing)", nullptr, "NE", 0},
      {&kFirstLetter, {"--map", "a", "--map=b"}, "b", nullptr, "YE", 0},
      {&kFirstLetter, {"--answer=O", "/YN=N"}, nullptr, "O", "NE", 0},
      // Its value only after '=': the next argument stays a switch.
      {&kFirstLetter, {"--answer", "/YN=N"}, nullptr, "(missing)", "NE", 0},
      {&kFirstLetter, {"--mapx=1", "--MAP", "x"}, nullptr, nullptr, "YE", 3},
      {&kListedWords, {"--MAP", "HELP", "--Answer=s"}, "HELP", "s", "YE", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + std::string(" ") + (c.args.size() > 1 ? c.args[1] : ""));
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "prog");
    const options::RunRequests requests =
        options::ReadRunRequests(kTable, *c.policy, static_cast<int>(args.size()), args.data());
    EXPECT_FALSE(requests.Has(RunAction::kUsage));
    for (const auto& [action, expected] :
         {std::pair{RunAction::kMap, c.map}, std::pair{RunAction::kAnswer, c.answer}}) {
      const options::RunValue* value = requests.Value(action);
      const std::string got = value == nullptr ? "(none)"
                              : value->missing ? "(missing)"
                                               : value->text;
      EXPECT_EQ(got, expected != nullptr ? expected : "(none)") << static_cast<int>(action);
      EXPECT_EQ(requests.Has(action), expected != nullptr);
    }
    Settings settings = Start();
    const options::SwitchPass pass = Apply(*c.policy, settings, c.args);
    EXPECT_FALSE(pass.usage);
    EXPECT_STREQ(settings.Yes, c.yes);
    EXPECT_EQ(pass.notes.size(), c.notes) << (pass.notes.empty() ? "" : pass.notes.front());
  }
}

TEST(ReadTableSettingsTest, KeysFromTheFileAndDefaultsForTheRest) {
  TempDir dir;
  const std::string path = dir / "TEST.INI";
  Settings s;
  // Fills the struct with a visible byte, so a field that ReadTableSettings left alone would fail
  // the checks instead of passing by chance.
  std::memset(&s, 'x', sizeof s);
  options::ReadTableSettings(kTable, &s, path.c_str());  // no file: every default
  EXPECT_STREQ(s.Yes, "Y");
  EXPECT_STREQ(s.Name, "");
  EXPECT_STREQ(s.Count, "32767");
  EXPECT_STREQ(s.Code, "0");
  EXPECT_EQ(s.Level, 20);
  EXPECT_EQ(s.Big, 0);

  // Count and Name both stand under [COMMON], but Name's row has no key and so is not looked up.
  // Code is longer than the one character its key reads.
  WriteHostFile(
      path,
      "\r\n[COMMON]\r\nCount=77\r\nName=NOTREAD\r\n[PROG]\r\nYes=YES\r\n[OTHER]\r\nCode=42\r\n");
  std::memset(&s, 'x', sizeof s);
  options::ReadTableSettings(kTable, &s, path.c_str());
  EXPECT_STREQ(s.Yes, "YE");    // what the field holds
  EXPECT_STREQ(s.Count, "77");  // through [COMMON]
  EXPECT_STREQ(s.Code, "4");    // the one character the key reads
  EXPECT_STREQ(s.Name, "");     // no key: always the default
  EXPECT_EQ(s.Level, 20);
}

TEST(HelpLinesTest, ColumnsContinuationsAndKeys) {
  // The key orders are 1, 0 and 2, so Count comes before Yes in the key lists though its row comes
  // later; the switch lines keep table order.
  const OptionRow table[] = {
      {.dosSwitch = "/YN=",
       .key = SettingKey{"PROG", "Yes", 1, 0},
       .defaultValue = "",
       .valueHint = "Y|N",
       .help = "yes or no"},
      {.dosSwitch = "/NAME=", .valueHint = "name", .help = "the one\nto convert"},
      {.dosSwitch = "/CNT=",
       .key = SettingKey{"PROG", "Count", 0, 0},
       .defaultValue = "5",
       .help = "the most databases"},
      {.dosSwitch = "/OFF", .help = "no codes"},
      {.dosSwitch = "/?", .valueHint = "/H", .help = "usage"},
      {.longName = "--dry-run", .help = "plan\nonly"},
      {.longName = "--quiet", .help = "no summary"},
      {.longName = "--map",
       .longValue = options::LongValue::kNext,
       .valueHint = "FILE",
       .help = "a map"},
      {.longName = "--answer",
       .longValue = options::LongValue::kJoined,
       .valueHint = "O|A",
       .help = "answer"},
      {.dosSwitch = "/CODE=",
       .key = SettingKey{"OTHER", "Code", 2, 1},
       .defaultValue = "0",
       .help = "code"},
  };
  const options::HelpLayout layout = {.indent = 1, .column = 9, .keyColumn = 12};
  // "yes or no" is padded to 12 before its key, while "the most databases" is longer and gets a
  // single blank. The continuation line starts 10 blanks in, the indent of 1 plus the column of 9.
  EXPECT_EQ(options::SwitchHelpLines(table, layout),
            " /YN=Y|N  yes or no   (Yes)\n"
            " /NAME=name the one\n"
            "          to convert\n"
            " /CNT=    the most databases (Count)\n"
            " /OFF     no codes\n"
            " /? /H    usage\n"
            " /CODE=   code        (Code)\n");
  // "--dry-run" fills the column of 9 exactly, so one blank is added and its help starts one place
  // beyond the continuation line.
  EXPECT_EQ(options::LongOptionHelpLines(table, layout),
            " --dry-run plan\n"
            "          only\n"
            " --quiet  no summary\n"
            " --map FILE a map\n"
            " --answer=O|A answer\n");
  // One width means two keys a line: "Count=5" is padded to 8, "Yes=" ends the line unpadded, and
  // Code starts a new one with the indent.
  EXPECT_EQ(options::KeyDefaultLines(table, 2, {8}),
            "  Count=5 Yes=\n"
            "  Code=0\n");
  // Count has no limit of its own and is listed bare; Code's key reads 1 character and is told so.
  // "[OTHER]" has 7 characters, so the column of 8 leaves one blank.
  EXPECT_EQ(options::KeySectionLines(table, {.indent = 1, .column = 8, .keyColumn = 0}),
            " [PROG]  Count, Yes\n"
            " [OTHER] Code (one character)\n");
}

}  // namespace
