// Tests of the settings reader over small settings texts written into a
// temporary working directory (and INIT directories mapped to drives).
#include "settings/ini_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/test_support.h"

namespace {

using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// Runs each test in a fresh working directory with INIT and the drive
// mappings of the tests unset.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir_ / "work");
    std::filesystem::current_path(dir_ / "work");
    unsetenv("INIT");
    unsetenv("SYSMIG_DRIVE_C");
    unsetenv("SYSMIG_DRIVE_D");
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    unsetenv("INIT");
    unsetenv("SYSMIG_DRIVE_C");
    unsetenv("SYSMIG_DRIVE_D");
  }

  // Writes SYSMIG.INI into the working directory.
  void WriteIni(const std::string& text) { WriteHostFile(dir_ / "work/SYSMIG.INI", text); }

  // Looks key up in section; returns the value, result in *result.
  static std::string Lookup(const char* section, const char* key, int* result,
                            const char* defaultValue = "DEF", int16_t size = 64) {
    char dest[256];
    std::memset(dest, 'x', sizeof(dest));
    *result = GetIniSetting(section, key, defaultValue, dest, size, "SYSMIG.INI");
    return std::string(dest);
  }

  TempDir dir_;
  std::filesystem::path saved_;
};

struct TextCase {
  const char* name;
  const char* text;     // the whole settings file
  const char* section;  // section asked for
  const char* key;      // key asked for
  const char* value;    // expected value in dest
  int result;           // expected result: 0 from the file, 1 default
};

// Each row is one rule of the search, over a small settings text.
const TextCase kTextCases[] = {
    {"plain key", "[AREAXFER]\r\nMainVBBSDir=C:\\VBBS\r\n", "AREAXFER", "MainVBBSDir", "C:\\VBBS",
     0},
    {"names case-blind, blanks after [", "[  areaxfer]\r\nmainvbbsdir=D:\\X\r\n", "AREAXFER",
     "MainVBBSDir", "D:\\X", 0},
    {"section name matches as a prefix", "[AREAXFERX]\r\nKey=1\r\n", "AREAXFER", "Key", "1", 0},
    {"space before =", "[S]\r\nKey = value\r\n", "S", "Key", "value", 0},
    {"blanks after = skipped", "[S]\r\nKey=  \t value\r\n", "S", "Key", "value", 0},
    {"value ends at a space", "[S]\r\nKey=C:\\VBBS DATA\r\n", "S", "Key", "C:\\VBBS", 0},
    {"value ends at a tab", "[S]\r\nKey=abc\tdef\r\n", "S", "Key", "abc", 0},
    {"; and # belong to the value", "[S]\r\nKey=a;b#c\r\n", "S", "Key", "a;b#c", 0},
    {"value ends at the end of the text", "[S]\r\nKey=last", "S", "Key", "last", 0},
    {"key must be followed by = or space", "[S]\r\nKeyX=1\r\nKey=2\r\n", "S", "Key", "2", 0},
    {"key matches inside a longer key", "[S]\r\nDirListPath=C:\\PCB\r\nListPath=D:\\X\r\n", "S",
     "ListPath", "C:\\PCB", 0},
    {"key with space and no = takes the next =", "[S]\r\nKey value\r\nOther=5\r\n", "S", "Key", "5",
     0},
    {"empty value takes the next line", "[S]\r\nKey=\r\nNext=5\r\n", "S", "Key", "Next=5", 0},
    {"non-printable value is empty",
     "[S]\r\nKey=\x01"
     "abc\r\n",
     "S", "Key", "", 0},
    {"high byte value is empty", "[S]\r\nKey=\xC9xyz\r\n", "S", "Key", "", 0},
    {"first matching header wins", "[S]\r\nA=1\r\n[S]\r\nKey=2\r\n", "S", "Key", "DEF", 1},
    {"later section found after others", "[T]\r\nKey=1\r\n[S]\r\nKey=2\r\n", "S", "Key", "2", 0},
    // Comment lines.
    {"# comment hides a key", "[S]\r\n#Key=1\r\n", "S", "Key", "DEF", 1},
    {"* comment hides a key", "[S]\r\n*Key=1\r\n", "S", "Key", "DEF", 1},
    {"REM comment hides a key", "[S]\r\nREM Key=1\r\n", "S", "Key", "DEF", 1},
    {"rEm in any case", "[S]\r\nrEm Key=1\r\n", "S", "Key", "DEF", 1},
    {"a key beginning with REM is a comment", "[S]\r\nRemark=5\r\n", "S", "Remark", "DEF", 1},
    {"comment skipped, later key found", "[S]\r\n# Key=1\r\nKey=2\r\n", "S", "Key", "2", 0},
    {"comment hides a header", "x\r\n# [S]\r\nKey=7\r\n", "S", "Key", "DEF", 1},
    {"first line is never a comment", "# [S]\r\nKey=7\r\n", "S", "Key", "7", 0},
    {"comment right after a skipped header is not seen", "[OTHER]\r\n#[S]\r\nKey=1\r\n", "S", "Key",
     "1", 0},
    {"comment after a normal line is seen", "[T]\r\nx=1\r\n#[S]\r\nKey=1\r\n", "S", "Key", "DEF",
     1},
    {"comment without a line end ends the search", "x\r\n# [S] Key=1", "S", "Key", "DEF", 1},
    {"comment line ending in a bracket ends the section", "[S]\r\n# see [\r\nKey=1\r\n", "S", "Key",
     "DEF", 1},
    // Brackets and the end of a section.
    {"header anywhere, not only at a line start", "junk [S]\r\nKey=3\r\n", "S", "Key", "3", 0},
    {"bracket in a value ends the section", "[S]\r\nA=x[1]\r\nKey=2\r\n", "S", "Key", "DEF", 1},
    {"value with brackets is copied", "[S]\r\nA=x[1]\r\n", "S", "A", "x[1]", 0},
    {"empty last key before a header", "[S]\r\nKey=\r\n[T]\r\nKey=9\r\n", "S", "Key", "DEF", 1},
    // A bare LF ends a line as CR LF does, also in a text that mixes both.
    {"header line ending in a bare LF", "[S]\nKey=1\n", "S", "Key", "1", 0},
    {"header line followed by an empty LF line", "[S]\n\nKey=1\n", "S", "Key", "1", 0},
    {"mixed line ends", "[T]\r\nKey=1\n[S]\n#Key=2\r\nKey=3\n", "S", "Key", "3", 0},
    {"LF comment after a CR LF line", "[S]\r\nA=1\n# Key=2\nKey=4\r\n", "S", "Key", "4", 0},
    {"a lone CR is no line end", "[S]\r#Key=1\r\n", "S", "Key", "DEF", 1},
    {"key on the header line is not found", "[S] Key=1\r\n", "S", "Key", "DEF", 1},
    {"key of the next section is not found", "[S]\r\nA=1\r\n[T]\r\nKey=9\r\n", "S", "Key", "DEF",
     1},
    {"header at the very end is not found", "[COMMON]\r\nKey=c\r\n[S]", "S", "Key", "c", 0},
    {"header without ] is not found", "[S\r\nKey=1\r\n", "S", "Key", "DEF", 1},
    {"key = at the very end", "[S]\r\nKey=", "S", "Key", "DEF", 1},
    {"key without = at all", "[S]\r\nKey value\r\n", "S", "Key", "DEF", 1},
    // The COMMON fallback.
    {"key only in COMMON", "[COMMON]\r\nKey=c\r\n", "S", "Key", "c", 0},
    {"section lacks the key, COMMON has it", "[S]\r\nA=1\r\n[COMMON]\r\nKey=c\r\n", "S", "Key", "c",
     0},
    {"section wins over COMMON", "[COMMON]\r\nKey=c\r\n[S]\r\nKey=s\r\n", "S", "Key", "s", 0},
    {"empty value in the section does not fall back", "[S]\r\nKey=\x02\r\n[COMMON]\r\nKey=c\r\n",
     "S", "Key", "", 0},
    {"neither section nor COMMON", "[T]\r\nKey=1\r\n", "S", "Key", "DEF", 1},
};

TEST_F(SettingsTest, SearchRulesOverSmallTexts) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.text);
    int result = -1;
    EXPECT_EQ(Lookup(c.section, c.key, &result), c.value);
    EXPECT_EQ(result, c.result);
  }
}

// The same table over the same texts saved with LF line ends: every rule
// reads a bare LF as it reads CR LF.
TEST_F(SettingsTest, SearchRulesOverLfTexts) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
      text.erase(at, 1);
    }
    WriteIni(text);
    int result = -1;
    EXPECT_EQ(Lookup(c.section, c.key, &result), c.value);
    EXPECT_EQ(result, c.result);
  }
}

// A text of 65535 bytes that is all line ends doubles when they become CR LF.
TEST_F(SettingsTest, LongLfTextIsReadWhole) {
  std::string text = std::string(65535 - 11, '\n') + "[S]\nKey=end";
  ASSERT_EQ(text.size(), 65535u);
  WriteIni(text);
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result), "end");
  EXPECT_EQ(result, 0);
}

TEST_F(SettingsTest, NulBytesDoNotEndTheText) {
  WriteIni(std::string("\0\x80\xFF\r\n[S]\r\nKey=1\r\n", 15));
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result), "1");
  EXPECT_EQ(result, 0);
}

TEST_F(SettingsTest, ValueIsCutToTheBufferAndDefaultIsPadded) {
  WriteIni("[S]\r\nKey=ABCDEFG\r\n");
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result, "DEF", 4), "ABC");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Lookup("S", "Key", &result, "DEF", 1), "");

  // The default is cut as well, and the rest of dest up to size is NUL.
  char dest[8];
  std::memset(dest, 'x', sizeof(dest));
  EXPECT_EQ(GetIniSetting("S", "Missing", "LONGDEFAULT", dest, 6, "SYSMIG.INI"), 1);
  EXPECT_EQ(std::string(dest, 6), std::string("LONGD\0", 6));
  std::memset(dest, 'x', sizeof(dest));
  GetIniSetting("S", "Missing", "AB", dest, 6, "SYSMIG.INI");
  EXPECT_EQ(std::string(dest, 7), std::string("AB\0\0\0\0x", 7));
}

TEST_F(SettingsTest, UnusableFilesGiveTheDefault) {
  const std::string section = "[S]\r\nKey=1\r\n";
  struct FileCase {
    const char* name;
    std::string text;
    int result;
  } cases[] = {
      {"empty file", "", 1},
      {"binary bytes", std::string("\x00\x01\x5B\x5D\xFF\x0D\x0A\x3D", 8), 1},
      {"65535 bytes are read", section + std::string(65535 - section.size(), 'z'), 0},
      {"65536 bytes are refused", section + std::string(65536 - section.size(), 'z'), 1},
      {"a megabyte is refused", section + std::string(1 << 20, 'z'), 1},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.text);
    int result = -1;
    EXPECT_EQ(Lookup("S", "Key", &result), c.result == 0 ? "1" : "DEF");
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(SettingsTest, NoFileAndNoInitGiveTheDefault) {
  int result = -1;
  EXPECT_EQ(Lookup("AREAXFER", "MainVBBSDir", &result, "\\VBBS"), "\\VBBS");
  EXPECT_EQ(result, 1);
}

// The programs ask whether a settings file was found and, when not, show
// every place that was tried.
TEST_F(SettingsTest, FoundQueryAndSearchText) {
  const std::string work = std::filesystem::current_path().string();
  EXPECT_EQ(SettingsSearchText("SYSMIG.INI"),
            "no SYSMIG.INI found; looked for " + work +
                "/SYSMIG.INI (the working folder); INIT names no other folder; every setting "
                "takes its default");

  setenv("SYSMIG_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("INIT", "C:\\CFG;Q:\\X", 1);
  EXPECT_EQ(SettingsSearchText("SYSMIG.INI"),
            "no SYSMIG.INI found; looked for " + work + "/SYSMIG.INI (the working folder), " +
                "C:\\CFG\\SYSMIG.INI (" + dir_ / "c/CFG/SYSMIG.INI" +
                "), Q:\\X\\SYSMIG.INI (drive not mapped); every setting takes its default");

  WriteHostFile(dir_ / "c/CFG/SYSMIG.INI", "");  // an empty file is a file found
  EXPECT_EQ(SettingsSearchText("SYSMIG.INI"), "");
  std::filesystem::create_directories(dir_ / "work/SYSMIG.INI/");  // a folder is not
  std::filesystem::remove(dir_ / "c/CFG/SYSMIG.INI");
  EXPECT_NE(SettingsSearchText("SYSMIG.INI"), "");
}

TEST_F(SettingsTest, DirectoryNamedLikeTheFileIsSkipped) {
  std::filesystem::create_directories(dir_ / "work/SYSMIG.INI");
  WriteHostFile(dir_ / "c/CFG/SYSMIG.INI", "[S]\r\nKey=cfg\r\n");
  setenv("SYSMIG_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("INIT", "C:\\CFG", 1);
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result), "cfg");
}

// The file is tried in the working directory, then in each INIT directory in
// order; the first that opens is used.
TEST_F(SettingsTest, InitDirectoriesAreSearchedInOrder) {
  setenv("SYSMIG_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("SYSMIG_DRIVE_D", (dir_ / "d").c_str(), 1);
  setenv("INIT", "C:\\CFG;D:\\VBBS", 1);
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result), "DEF");

  WriteHostFile(dir_ / "d/vbbs/sysmig.ini", "[S]\r\nKey=d\r\n");  // found case-blind
  EXPECT_EQ(Lookup("S", "Key", &result), "d");
  EXPECT_EQ(result, 0);

  WriteHostFile(dir_ / "c/CFG/SYSMIG.INI", "[S]\r\nKey=c\r\n");
  EXPECT_EQ(Lookup("S", "Key", &result), "c");

  WriteIni("[S]\r\nKey=work\r\n");
  EXPECT_EQ(Lookup("S", "Key", &result), "work");
}

TEST_F(SettingsTest, FirstFileThatOpensIsUsedEvenWithoutTheKey) {
  setenv("SYSMIG_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("INIT", "C:\\CFG", 1);
  WriteIni("[T]\r\nOther=1\r\n");
  WriteHostFile(dir_ / "c/CFG/SYSMIG.INI", "[S]\r\nKey=c\r\n");
  int result = -1;
  EXPECT_EQ(Lookup("S", "Key", &result), "DEF");
  EXPECT_EQ(result, 1);
}

TEST_F(SettingsTest, InitPieces) {
  // Working directory on drive C, so "\" is C's root.
  std::filesystem::create_directories(dir_ / "c/work");
  std::filesystem::current_path(dir_ / "c/work");
  setenv("SYSMIG_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("SYSMIG_DRIVE_D", (dir_ / "d").c_str(), 1);
  WriteHostFile(dir_ / "d/CFG/SYSMIG.INI", "[S]\r\nKey=d\r\n");

  // A directory of 76 characters gives a candidate of 76 + 1 + 10 = 87.
  const std::string longDir = "D:\\" + std::string(73, 'L');
  WriteHostFile(dir_ / ("d/" + std::string(73, 'L') + "/SYSMIG.INI"), "[S]\r\nKey=long\r\n");
  // 69 characters give 80: one too many.
  const std::string overDir = "D:\\" + std::string(66, 'G');
  WriteHostFile(dir_ / ("d/" + std::string(66, 'G') + "/SYSMIG.INI"), "[S]\r\nKey=over\r\n");
  // 68 characters give exactly 79: still used.
  const std::string fitDir = "D:\\" + std::string(65, 'F');
  WriteHostFile(dir_ / ("d/" + std::string(65, 'F') + "/SYSMIG.INI"), "[S]\r\nKey=fit\r\n");

  struct InitCase {
    const char* name;
    std::string init;
    const char* value;
  } cases[] = {
      {"missing directory, then a good one", "D:\\NONE;D:\\CFG", "d"},
      {"unmapped drive is skipped", "Q:\\CFG;D:\\CFG", "d"},
      {"trailing separator", "D:\\CFG;", "d"},
      {"backslash already at the end", "D:\\CFG\\", "d"},
      {"blank cuts the directory", "D:\\CFG EXTRA", "d"},
      {"empty INIT", "", "DEF"},
      {"candidate over 79 characters is skipped", longDir + ";D:\\CFG", "d"},
      {"candidate of 80 characters is skipped", overDir + ";D:\\CFG", "d"},
      {"candidate of 79 characters is used", fitDir + ";D:\\CFG", "fit"},
      {"only the first 360 characters count", "D:\\NONE" + std::string(353, ';') + "D:\\CFG",
       "DEF"},
      {"a piece within 360 characters counts", "D:\\NONE" + std::string(347, ';') + "D:\\CFG", "d"},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("INIT", c.init.c_str(), 1);
    int result = -1;
    EXPECT_EQ(Lookup("S", "Key", &result), c.value);
  }

  // An empty piece is the root of the current drive.
  WriteHostFile(dir_ / "c/SYSMIG.INI", "[S]\r\nKey=root\r\n");
  for (const char* init : {";D:\\CFG", "D:\\NONE;;D:\\CFG"}) {
    SCOPED_TRACE(init);
    setenv("INIT", init, 1);
    int result = -1;
    EXPECT_EQ(Lookup("S", "Key", &result), "root");
  }
}

// Every path closes the file: after many lookups the next handle is the same.
TEST_F(SettingsTest, FileIsClosedOnEveryPath) {
  WriteHostFile(dir_ / "probe", "x");
  int before = platform::FileOpen((dir_ / "probe").c_str(), platform::kAccessRead);
  ASSERT_GE(before, 0);
  platform::FileClose(before);
  const std::string texts[] = {"[S]\r\nKey=1\r\n", "[T]\r\n", "[S]\r\nA=1\r\n", "",
                               std::string(70000, 'z')};
  for (const std::string& text : texts) {
    WriteIni(text);
    for (int i = 0; i < 20; ++i) {
      int result = -1;
      Lookup("S", "Key", &result);
    }
  }
  int after = platform::FileOpen((dir_ / "probe").c_str(), platform::kAccessRead);
  EXPECT_EQ(after, before);
  platform::FileClose(after);
}

// The commented sample settings file shipped with the project.
TEST_F(SettingsTest, SampleSettingsFile) {
  std::filesystem::copy_file(SYSMIG_SOURCE_DIR "/examples/SYSMIG.INI", dir_ / "work/SYSMIG.INI");
  struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"AREAXFER", "MainVBBSDir", "C:\\VBBS"},  // through COMMON
      {"AREAXFER", "TEMP", "C:\\TEMP"},
      {"AREAXFER", "PCBDAT", "C:\\PCB\\PCBOARD.DAT"},
      {"AREAXFER", "DirListPath", "C:\\PCB\\GEN"},
      {"AREAXFER", "SkipCDs", "Y"},
      {"ACCTKEEP", "DateFormat", "MM/DD/YY"},
      {"USERXFER", "Report", "C:\\PCB\\USERXFER.RPT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int result = -1;
    EXPECT_EQ(Lookup(c.section, c.key, &result), c.value);
    EXPECT_EQ(result, 0);
  }
}

// Lines the reader takes otherwise than they look each give one warning
// naming the file, the line, what is read and what to write instead, while
// the value read stays the one the reader always read.
TEST_F(SettingsTest, LookAlikeLinesAreWarnedOfAndStillReadAsBefore) {
  const SettingsLookup lookups[] = {
      {"AREAXFER", "FileConfNo"}, {"AREAXFER", "DirListPath"}, {"AREAXFER", "UseDIZ"}};
  struct Case {
    const char* name;
    const char* text;
    const char* key;      // looked up in [AREAXFER]
    const char* value;    // what the reader reads for it
    const char* warning;  // "" for none
  } const cases[] = {
      {"semicolon line before the key", "\r\n[AREAXFER]\r\n;FileConfNo=9\r\nFileConfNo=7\r\n",
       "FileConfNo", "9",
       "SYSMIG.INI line 3: \";FileConfNo=9\" is read as FileConfNo=9 of [AREAXFER]: a line "
       "beginning with ';' is not a comment; begin the line with '*' or '#' to make it a comment "
       "(\"FileConfNo=7\" on line 4 is not read)"},
      {"key inside a longer word, LF line ends", "\n[AREAXFER]\nOldFileConfNo=9\nFileConfNo=7\n",
       "FileConfNo", "9",
       "SYSMIG.INI line 3: \"OldFileConfNo=9\" is read as FileConfNo=9 of [AREAXFER]: the key "
       "FileConfNo is found inside a longer word; begin the line with '*' or '#' to make it a "
       "comment (\"FileConfNo=7\" on line 4 is not read)"},
      {"look-alike alone in COMMON", "\r\n[COMMON]\r\n; FileConfNo=3\r\n", "FileConfNo", "3",
       "SYSMIG.INI line 3: \"; FileConfNo=3\" is read as FileConfNo=3 of [COMMON]: a line "
       "beginning with ';' is not a comment; begin the line with '*' or '#' to make it a "
       "comment"},
      {"value cut at a blank", "\r\n[AREAXFER]\r\nDirListPath=C:\\PCB GEN\r\n", "DirListPath",
       "C:\\PCB",
       "SYSMIG.INI line 3: \"DirListPath=C:\\PCB GEN\" is read as DirListPath=C:\\PCB of "
       "[AREAXFER]: a value ends at its first blank, and \"GEN\" is not read; write the value "
       "without blanks"},
      {"section header twice: its second keys are never read",
       "\r\n[AREAXFER]\r\nUseDIZ=N\r\n[COMMON]\r\nX=1\r\n[AREAXFER]\r\nFileConfNo=5\r\n",
       "FileConfNo", "DEF",
       "SYSMIG.INI line 6: \"[AREAXFER]\": [AREAXFER] begins a second time (first on line 2), "
       "and only the first is read: the keys below this line are not; move them up into the "
       "first [AREAXFER]"},
      // What is read as it looks gives no warning.
      {"comments, blanks around '=' and a trailing blank",
       "\r\n[AREAXFER]\r\n* FileConfNo=9\r\n# OldFileConfNo=9\r\n  FileConfNo = 7 \r\n",
       "FileConfNo", "7", ""},
      {"a key of another program's section twice",
       "\r\n[AREAXFER]\r\nUseDIZ=N\r\n[USERXFER]\r\n[USERXFER]\r\n", "UseDIZ", "N", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.text);
    int result = -1;
    EXPECT_EQ(Lookup("AREAXFER", c.key, &result), c.value);
    const std::vector<std::string> warnings = SettingsWarnings("SYSMIG.INI", lookups);
    if (*c.warning == '\0') {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
  }
}

// Several findings come in line order, each once; without a file there are
// none; a file found through INIT is named by the path it was found at.
TEST_F(SettingsTest, WarningsComeInLineOrderAndNameTheFileFound) {
  const SettingsLookup lookups[] = {
      {"AREAXFER", "TEMP"}, {"AREAXFER", "FileConfNo"}, {"USERXFER", "TEMP"}};
  EXPECT_TRUE(SettingsWarnings("SYSMIG.INI", lookups).empty());
  WriteHostFile(dir_ / "init/SYSMIG.INI",
                "\r\n[AREAXFER]\r\nOldFileConfNo=1\r\nMYTEMP=C:\\T X\r\n[USERXFER]\r\n");
  setenv("SYSMIG_DRIVE_C", dir_.path().c_str(), 1);
  setenv("INIT", "C:\\INIT", 1);
  const std::vector<std::string> warnings = SettingsWarnings("SYSMIG.INI", lookups);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].substr(0, 27), "C:\\INIT\\SYSMIG.INI line 3: ");
  EXPECT_NE(warnings[1].find("line 4: \"MYTEMP=C:\\T X\" is read as TEMP=C:\\T of [AREAXFER]: "
                             "the key TEMP is found inside a longer word"),
            std::string::npos);
  EXPECT_NE(warnings[2].find("line 4: \"MYTEMP=C:\\T X\" is read as TEMP=C:\\T of [AREAXFER]: "
                             "a value ends at its first blank"),
            std::string::npos);
}

// The sample settings files give no warning.
TEST_F(SettingsTest, SampleSettingsFilesGiveNoWarning) {
  const SettingsLookup lookups[] = {{"AREAXFER", "MainVBBSDir"}, {"AREAXFER", "TEMP"},
                                    {"AREAXFER", "DirListPath"}, {"ACCTKEEP", "DateFormat"},
                                    {"USERXFER", "PCBuser"},     {"USERXFER", "Report"}};
  for (const char* sample : {SYSMIG_SOURCE_DIR "/examples/SYSMIG.INI",
                             SYSMIG_SOURCE_DIR "/examples/board/C/PCB/SYSMIG.INI"}) {
    SCOPED_TRACE(sample);
    std::filesystem::copy_file(sample, dir_ / "work/SYSMIG.INI",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(SettingsWarnings("SYSMIG.INI", lookups).empty());
  }
}

}  // namespace
