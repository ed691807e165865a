/*
 * Runs both checks on small documents held in strings, and the second one also on the shipped
 * settings files. The table, help text, manual page and sample agree with one another, so together
 * they give no notes; a case then changes at most one document and lists every note it expects.
 * Whole vectors are compared, so an extra note or a change of wording fails as well. Help and
 * manual page go in as strings, but the sample has to be written to disk first, because the
 * settings reader is given a path.
 */
#include "settings/option_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_support.h"

namespace {

using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;
using ::testing::IsEmpty;

// Only the offsets and sizes of these fields are used, to fill the table; no test creates a
// Settings.
struct Settings {
  char Limit[6];
  // Three bytes would hold "12", but the key's count of 1 makes the sample check read into 1 + 1 =
  // 2 bytes, so "Code=12" comes back as "1".
  char Code[3];
};

// A switch with a key read one character short of its field, one with a key
// of another section, and a long option.
const options::OptionRow kTable[] = {
    {.dosSwitch = "/FL=",
     .key = {"PROG", "Limit", 0, 0},
     .offset = offsetof(Settings, Limit),
     .size = sizeof(Settings::Limit),
     .defaultValue = "9",
     .help = "the limit"},
    {.dosSwitch = "/CO=",
     .key = {"OTHER", "Code", 1, 1},
     .offset = offsetof(Settings, Code),
     .size = sizeof(Settings::Code),
     .defaultValue = "0",
     .help = "the code"},
    {.longName = "--quiet", .kind = options::ValueKind::kRunAction, .help = "no summary"},
};

// Names are matched by case, so "the code" does not count as naming Code; only the Keys line does,
// and cutting it there is enough to give a note.
const char kHelp[] =
    "Switches:\n"
    "  /FL=n   the limit (Limit)\n"
    "  /CO=c   the code\n"
    "  --quiet no summary\n"
    "Keys: [PROG] Limit, [OTHER] Code\n";

// The tags cover the forms the entry parser must reduce to a bare name: ".BI /FL= n" gives "/FL=",
// and ".B \-\-quiet" gives "--quiet" once its escapes are read.
const char kManPage[] =
    ".SH OPTIONS\n"
    ".TP\n"
    ".BI /FL= n\n"
    "The limit.\n"
    ".TP\n"
    ".BR /CO= \" code\"\n"
    "The code.\n"
    ".TP\n"
    ".B \\-\\-quiet\n"
    "No summary.\n"
    ".SH SETTINGS\n"
    ".TP\n"
    ".BR Limit \" (section [PROG])\"\n"
    ".TP\n"
    ".B Code\n";

const char kSample[] =
    "\r\n"
    "# the sample\r\n"
    "[COMMON]\r\n"
    "Limit=5\r\n"
    "[OTHER]\r\n"
    "Code=7\r\n";

// Returns text with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Without this check, a pattern that no longer occurs in the baseline would leave the document
  // unchanged and the case would test nothing.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each document with one thing left out or misread gives exactly its line.
TEST(UndocumentedOptionsTest, EachOmissionGivesItsLine) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string help, manPage, sample;
    std::vector<std::string> notes;
  };
  const std::string h = kHelp, m = kManPage, s = kSample;
  const Case cases[] = {
      {"all there", h, m, s, {}},
      {"a key only in [COMMON]", h, m, Replaced(s, "[OTHER]\r\nCode=7", "Code=7"), {}},
      {"a switch named only inside a line",
       Replaced(h, "  /CO=c   the code\n", "  see /CO=\n"),
       m,
       s,
       {"--help has no line for /CO="}},
      {"a long name without a line",
       Replaced(h, "  --quiet no summary\n", ""),
       m,
       s,
       {"--help has no line for --quiet"}},
      {"a key not named",
       Replaced(h, "[OTHER] Code", "[OTHER] Cod"),
       m,
       s,
       {"--help does not name Code of [OTHER]"}},
      {"a key without its section",
       Replaced(h, "[OTHER] ", ""),
       m,
       s,
       {"--help does not name Code of [OTHER]"}},
      {"a long name only in prose",
       h,
       Replaced(m, ".TP\n.B \\-\\-quiet\n", ".PP\n\\-\\-quiet\n"),
       s,
       {"the manual page has no entry for --quiet"}},
      {"a key without an entry",
       h,
       Replaced(m, ".TP\n.B Code\n", ""),
       s,
       {"the manual page has no entry for Code"}},
      {"a key left out",
       h,
       m,
       Replaced(s, "Code=7\r\n", ""),
       {"the sample settings file leaves out Code of [OTHER]"}},
      {"a key in another program's section",
       h,
       m,
       Replaced(s, "[COMMON]\r\nLimit=5", "[THIRD]\r\nLimit=5"),
       {"the sample settings file leaves out Limit of [PROG]"}},
      // The reader looks in the first section of a name only.
      {"a key in a second section of the same name",
       h,
       m,
       Replaced(s, "[OTHER]\r\nCode=7", "[OTHER]\r\n[OTHER]\r\nCode=7"),
       {"the sample settings file sets Code of [OTHER] to \"7\", which the settings reader "
        "reads as \"\""}},
      // A ';' line is text to the reader: "Limit =" in it is taken for the key.
      {"a key inside a ';' line",
       h,
       m,
       Replaced(s, "Limit=5", "; Limit = 6 or less\r\nLimit=5"),
       {"the sample settings file sets Limit of [PROG] to \"5\", which the settings reader "
        "reads as \"6\""}},
      {"a value longer than the key reads",
       h,
       m,
       Replaced(s, "Code=7", "Code=12"),
       {"the sample settings file sets Code of [OTHER] to \"12\", which the settings reader "
        "reads as \"1\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The walk uses this file twice, once for the values as written and once through the settings
    // reader, so it must hold this case's sample before the call.
    WriteHostFile(dir / "SAMPLE.INI", c.sample);
    EXPECT_EQ(options::UndocumentedOptions(kTable, c.help, c.manPage, (dir / "SAMPLE.INI").c_str()),
              c.notes);
  }
}

// Notes count lines from 1. A comment mark counts only in the first column, so "  # indented" is
// reported, while "Other = 2" passes with blanks around its '=' and no line end.
TEST(SettingsLinesNotUnderstoodTest, OnlyTheFormsTheReaderKnows) {
  struct Case {
    const char* text;
    std::vector<std::string> notes;
  } cases[] = {
      {"\r\n# a comment\r\n* another\r\nREM and one more\r\n\r\n[S]\r\nKey=1\r\nOther = 2", {}},
      {"\n#  bare line ends\n[S]\nKey=1\n", {}},
      {"[S]\r\n; not a comment\r\nKey=1\r\n",
       {"line 2 \"; not a comment\": not a comment (*, # or REM), a [SECTION] or a Key=value "
        "line"}},
      {"# the first line\r\n[S]\r\n",
       {"line 1 \"# the first line\": the first line is never read as a comment"}},
      {"[S]\r\n  # indented\r\nKey value\r\n",
       {"line 2 \"  # indented\": not a comment (*, # or REM), a [SECTION] or a Key=value line",
        "line 3 \"Key value\": not a comment (*, # or REM), a [SECTION] or a Key=value line"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(options::SettingsLinesNotUnderstood(c.text), c.notes) << c.text;
  }
}

// The settings files shipped with the project hold only lines that the
// reader takes as they are meant.
TEST(SettingsLinesNotUnderstoodTest, ShippedSettingsFiles) {
  // The paths are joined by literal concatenation, so SYSMIG_SOURCE_DIR must expand to a string
  // literal.
  for (const char* path : {SYSMIG_SOURCE_DIR "/examples/SYSMIG.INI",
                           SYSMIG_SOURCE_DIR "/examples/board/C/PCB/SYSMIG.INI"}) {
    SCOPED_TRACE(path);
    const std::string text = ReadHostFile(path);
    // Empty text has no lines and so gives no notes; without this stop, a file that yielded
    // nothing would pass.
    ASSERT_FALSE(text.empty());
    EXPECT_THAT(options::SettingsLinesNotUnderstood(text), IsEmpty());
  }
}

}  // namespace
