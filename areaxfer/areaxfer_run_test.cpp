// Tests of AREAXFER's start-up: settings, switches, derived values, the
// three boxes and the exit codes of the start-up path.
#include "areaxfer/areaxfer_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "areaxfer/converter_settings.h"
#include "areaxfer/converter_switches.h"
#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

using vbbsfixture::kAreaxfer;

// --- Golden screen texts (CP437) ---

const std::string kTop = "\xC9" + std::string(64, '\xCD') + "\xBB";     // top border
const std::string kBottom = "\xC8" + std::string(64, '\xCD') + "\xBC";  // bottom border

// One box row: 0xBA, the 64 characters, 0xBA, a line break.
std::string Row(const std::string& text) {
  // Row returns a value, so the check has to be EXPECT_EQ: the ASSERT_ macros contain a bare
  // return and compile only in void functions. It runs while the globals below are initialised,
  // before a test starts.
  EXPECT_EQ(text.size(), 64u) << text;
  return "\xBA" + text + "\xBA\n";
}

// Built at run time from kTop and kBottom. Globals of one source file are initialised in the order
// of their definitions, so those two must stay above the boxes. The two line breaks at the end are
// the ones ShowBanner adds after the bottom border.
const std::string kTitleBox =
    "\n" + kTop + "\n" + Row("           VBBS To PCBoard file database conversion    V1.0     ") +
    Row("                                                                ") + kBottom + "\n\n";

// Ends right at the bottom border, since ShowUsage prints nothing after its box.
const std::string kUsageBox =
    "\n" + kTop + "\n" + Row("           VBBS To PCBoard file database conversion             ") +
    Row("                                                                ") +
    Row("  Syntax:                                                       ") +
    Row("                                                                ") +
    Row("  AREAXFER    [options]                                         ") +
    Row("                                                                ") +
    Row("     Options:                                                   ") +
    Row("      /UD=   Use FILE_ID.DIZ descriptions  {Y|n}                ") +
    Row("      /SC=   Skip CDROM file directories {Y|n}                  ") +
    Row("      /VM=   VBBS Main Directory                                ") +
    Row("                                                                ") +
    Row("      /UP=   Update PCBoard configuration files {Y|n}           ") +
    Row("      /PD=   PCBOARD.DAT file path and name                     ") +
    Row("      /DL=   Directory to generate desc files in                ") +
    Row("      /FC=   Conference Number to add file areas to  (0)        ") +
    Row("      /DS=   Default directory sort field for PCBoard (1)       ") +
    Row("      /AB=   Ask before overwriting PCBoard files {Y|n}         ") +
    Row("                                                                ") +
    Row("      /TEMP= Temporary work directory                           ") +
    Row("      /DIR= The VBBS file database name to convert (ALL)        ") + kBottom;

// Compared with the very end of a run's output, so it too stops at the border without a line
// break.
const std::string kClosingBox =
    "\n" + kTop + "\n" + Row("           VBBS To PCBoard file database conversion             ") +
    kBottom;

// --- In-process: settings, switches and derived values ---

// Each test runs in a fresh working directory without INIT, so the defaults
// apply unless the test writes a SYSMIG.INI.
class ConverterSettingsTest : public ::testing::Test {
 protected:
  // The working directory and INIT belong to the whole process. The old directory is saved before
  // the change so that TearDown can go back to it; INIT is not put back.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    unsetenv("INIT");
  }
  // Runs before the fixture's members are destroyed, so the process has already left dir_ when
  // that object goes away.
  void TearDown() override { std::filesystem::current_path(saved_); }

  // Settings after reading SYSMIG.INI (if any), the arguments and the
  // derived values. *usage tells whether the usage box was asked for.
  static ConverterSettings Run(std::vector<const char*> args, bool* usage = nullptr) {
    // The order decides who wins: the file's values come first, switches overwrite them, and only
    // then are flags and numbers worked out from the final text. The derivation also runs when
    // usage was asked for.
    ConverterSettings settings{};
    ReadConverterSettings(settings);
    // Slot 0 holds the program name, as in main's argv, so the test's own arguments start at 1.
    // args holds bare pointers, so strings built by a test must live until Run returns.
    args.insert(args.begin(), "areaxfer");
    bool asked = ApplyConverterSwitches(settings, static_cast<int>(args.size()), args.data());
    if (usage != nullptr) *usage = asked;
    DeriveConverterValues(settings);
    return settings;
  }

  TempDir dir_;
  std::filesystem::path saved_;
};

using Field = std::function<std::string(const ConverterSettings&)>;
// Turns a settings member into a function returning its text as std::string, so that members of
// different widths fit in one table column and are compared by content, not by address.
#define FIELD(name) [](const ConverterSettings& s) { return std::string(s.name); }

TEST_F(ConverterSettingsTest, DefaultsWithoutSettingsFile) {
  struct {
    Field field;
    const char* value;
  } cases[] = {
      {FIELD(MainVBBSDir), "\\VBBS"},
      {FIELD(UseDIZ), "Y"},
      {FIELD(TEMP), "\\TEMP"},
      {FIELD(Limit), "32767"},
      {FIELD(FileConfNo), "0"},
      {FIELD(PCBDAT), "\\PCB\\PCBOARD.DAT"},
      {FIELD(UpdatePCBDir), "Y"},
      {FIELD(DirSortOrder), "1"},
      {FIELD(DirListPath), "\\PCB\\GEN"},
      {FIELD(AskBeforeOverwrite), "Y"},
      {FIELD(SkipCDs), "Y"},
      {FIELD(DirFilter), ""},
      {FIELD(DriveFilter), ""},
  };
  ConverterSettings s = Run({});
  for (const auto& c : cases) EXPECT_EQ(c.field(s), c.value);
  EXPECT_TRUE(s.askFlag);
  EXPECT_TRUE(s.skipCdFlag);
  EXPECT_EQ(s.limit, 32767);
  EXPECT_EQ(s.sortValue, 1);
  EXPECT_EQ(s.conferenceNumber, 0);
}

// The rows cover the accepted forms: / or - in front, = or : before the value, and the name in
// upper or lower case. The value keeps its case and is cut to the field's width, so "/FL=123456"
// leaves "12345" and "/UD:yes" leaves "y". Unknown names and bare words leave the default.
TEST_F(ConverterSettingsTest, SwitchesSetTheirFields) {
  // This path has 3 + 100 = 103 characters, of which the expected value keeps the first 63: the
  // drive, the backslash and 60 times P. The strings are named variables because the table stores
  // only their c_str() pointers.
  const std::string longPath = "C:\\" + std::string(100, 'P');
  const std::string longSwitch = "/VM=" + longPath;
  const std::string hugeTemp = "/TEMP=" + std::string(100000, 'T');
  struct {
    std::vector<const char*> args;
    Field field;
    std::string value;
  } cases[] = {
      {{"/dir:files"}, FIELD(DirFilter), "files"},
      {{"-DIR=FILES"}, FIELD(DirFilter), "FILES"},
      {{"/DIR=LONGNAME12"}, FIELD(DirFilter), "LONGNAME"},
      {{"/DIRX=FILES"}, FIELD(DirFilter), ""},
      {{"/DRIVE=d"}, FIELD(DriveFilter), "d"},
      {{"/drive:DEF"}, FIELD(DriveFilter), "DE"},
      {{"/UD=n"}, FIELD(UseDIZ), "n"},
      {{"/UD:yes"}, FIELD(UseDIZ), "y"},
      {{"/UD"}, FIELD(UseDIZ), "Y"},  // no separator: not a switch form
      {{"/UP="}, FIELD(UpdatePCBDir), ""},
      {{"/UP=no"}, FIELD(UpdatePCBDir), "n"},
      {{"/UP=yes"}, FIELD(UpdatePCBDir), "y"},
      {{"/AB="}, FIELD(AskBeforeOverwrite), ""},
      {{"/sc=x"}, FIELD(SkipCDs), "x"},
      {{"/TEMP=D:\\SCRATCH"}, FIELD(TEMP), "D:\\SCRATCH"},
      {{"/temp:D:\\S"}, FIELD(TEMP), "D:\\S"},
      {{"/FL=123456"}, FIELD(Limit), "12345"},
      {{"/DS=12"}, FIELD(DirSortOrder), "1"},
      {{"/vm=c:\\vbbs"}, FIELD(MainVBBSDir), "c:\\vbbs"},
      {{"/VM=C:\\A", "/VM=C:\\B"}, FIELD(MainVBBSDir), "C:\\B"},  // the later one wins
      {{longSwitch.c_str()}, FIELD(MainVBBSDir), longPath.substr(0, 63)},
      {{hugeTemp.c_str()}, FIELD(TEMP), std::string(63, 'T')},
      {{"/DL=C:\\PCB\\DIRS"}, FIELD(DirListPath), "C:\\PCB\\DIRS"},
      {{"/PD=C:\\PCB\\PCBOARD.DAT"}, FIELD(PCBDAT), "C:\\PCB\\PCBOARD.DAT"},
      {{"/FC=1234567"}, FIELD(FileConfNo), "12345"},
      {{"/X=1", "FOO", "", "/", "-", "=UD=N", "/ UD=N"}, FIELD(UseDIZ), "Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Starts as the opposite of the expected answer, so the check below fails if Run leaves it
    // untouched.
    bool usage = true;
    ConverterSettings s = Run(c.args, &usage);
    EXPECT_FALSE(usage);
    EXPECT_EQ(c.field(s), c.value);
  }
}

// A usage request is a ? or a word beginning with h in either case, with or without / or - in
// front; what follows does not matter, as Hx and -?x show. A ? further on, as in x? or /UD=?, is
// plain text.
TEST_F(ConverterSettingsTest, UsageArgumentsStopTheSwitches) {
  struct {
    std::vector<const char*> args;
    bool usage;
  } cases[] = {
      {{"/?"}, true},    {{"-h"}, true},   {{"/HELP"}, true}, {{"?"}, true},
      {{"help"}, true},  {{"Hx"}, true},   {{"-?x"}, true},   {{"/UD=N", "/?"}, true},
      {{"/X=1"}, false}, {{"FOO"}, false}, {{"x?"}, false},   {{"/UD=?"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    bool usage = !c.usage;
    Run(c.args, &usage);
    EXPECT_EQ(usage, c.usage);
  }
  // Arguments after the usage request are not applied.
  bool usage = false;
  ConverterSettings s = Run({"/VM=C:\\BEFORE", "/?", "/VM=C:\\AFTER"}, &usage);
  EXPECT_TRUE(usage);
  EXPECT_STREQ(s.MainVBBSDir, "C:\\BEFORE");
}

// Both flags turn off for n or N, while the empty /AB= and the x in /SC=x count as yes. Numbers
// come from the cut text: /FL=-99999 is first cut to the five characters -9999, which is in range,
// while 99999 fits whole and is held at 32767. Updating is stricter than the flags: an empty /UP=
// already counts as no, so /FC=5 then gives 0.
TEST_F(ConverterSettingsTest, DerivedValues) {
  struct {
    std::vector<const char*> args;
    bool ask;
    bool skipCd;
    int limit;
    int sort;
    int conference;
  } cases[] = {
      {{"/AB=no"}, false, true, 32767, 1, 0},
      {{"/AB=N", "/SC=n"}, false, false, 32767, 1, 0},
      {{"/AB=", "/SC=x"}, true, true, 32767, 1, 0},
      {{"/AB=y", "/SC=Y"}, true, true, 32767, 1, 0},
      {{"/FL=12"}, true, true, 12, 1, 0},
      {{"/FL=99999"}, true, true, 32767, 1, 0},  // saturates, does not wrap to -31073
      {{"/FL=-99999"}, true, true, -9999, 1, 0},
      {{"/FL="}, true, true, 0, 1, 0},
      {{"/FL=abc"}, true, true, 0, 1, 0},
      {{"/DS=7"}, true, true, 32767, 7, 0},
      {{"/DS="}, true, true, 32767, 0, 0},
      {{"/FC=5"}, true, true, 32767, 1, 5},
      {{"/FC=40000"}, true, true, 32767, 1, 32767},
      {{"/FC=5", "/UP=n"}, true, true, 32767, 1, 0},  // read only when updating
      {{"/FC=5", "/UP="}, true, true, 32767, 1, 0},
      {{"/FC=5", "/UP=y"}, true, true, 32767, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ConverterSettings s = Run(c.args);
    EXPECT_EQ(s.askFlag, c.ask);
    EXPECT_EQ(s.skipCdFlag, c.skipCd);
    EXPECT_EQ(s.limit, c.limit);
    EXPECT_EQ(s.sortValue, c.sort);
    EXPECT_EQ(s.conferenceNumber, c.conference);
  }
}

// Spaces and tabs are skipped, one sign is taken, then digits up to the first other character. A
// line break is not skipped, so "\n5" gives 0 where atoi would give 5. The 23-digit row is too
// large even for 64 bits, so reading has to saturate there too.
TEST(ReadSettingNumberTest, DecimalSixteenBitSaturated) {
  struct {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"12", 12},
      {" \t+12x", 12},
      {"-5", -5},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"--5", 0},
      {"\n5", 0},
      {"32767", 32767},
      {"32768", 32767},
      {"99999", 32767},
      {"-32768", -32768},
      {"-32769", -32768},
      {"-99999", -32768},
      {"99999999999999999999999", 32767},
      {"007", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadSettingNumber(c.text), c.value);
  }
}

TEST_F(ConverterSettingsTest, SettingsFileAndSwitches) {
  // dir_ is the working directory, so the file is found there without INIT. TEMP stands in both
  // sections to show which one wins, MainVBBSDir only in COMMON to show the fallback.
  WriteHostFile(dir_ / "SYSMIG.INI",
                "[COMMON]\r\nMainVBBSDir=C:\\COMMON\r\nTEMP=C:\\CTEMP\r\n"
                "[AREAXFER]\r\nTEMP=C:\\ATEMP\r\nLimit=7\r\nDirFilter=NOTREAD\r\n"
                "DirSortOrder=345\r\nUpdatePCBDir=N\r\nFileConfNo=9\r\n");
  ConverterSettings s = Run({});
  EXPECT_STREQ(s.MainVBBSDir, "C:\\COMMON");  // through COMMON
  EXPECT_STREQ(s.TEMP, "C:\\ATEMP");          // the program's section first
  EXPECT_EQ(s.limit, 7);
  EXPECT_STREQ(s.DirFilter, "");      // never read from the file
  EXPECT_STREQ(s.DirSortOrder, "3");  // cut to its one character
  EXPECT_EQ(s.conferenceNumber, 0);   // not updating

  // The same file is read again, and switches overrule its Limit=7 and UpdatePCBDir=N. The
  // conference number 9 comes from the file's FileConfNo, which counts now that /UP=Y is in force.
  s = Run({"/VM=D:\\SWITCH", "/FL=9", "/UP=Y"});
  EXPECT_STREQ(s.MainVBBSDir, "D:\\SWITCH");
  EXPECT_EQ(s.limit, 9);
  EXPECT_EQ(s.conferenceNumber, 9);
}

#undef FIELD

// --- The built program ---

ProcessOptions PlainOptions(const TempDir& work) {
  ProcessOptions options;
  options.workingDirectory = work.path();
  options.env = {"LC_ALL=C", "LANG=C"};
  return options;
}

TEST(AreaxferProgramTest, UsageBoxExitsWithOne) {
  TempDir work;
  for (const char* arg : {"/?", "-h", "/HELP", "?", "help"}) {
    SCOPED_TRACE(arg);
    ProcessResult r = RunProcess(kAreaxfer, {arg}, PlainOptions(work));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTitleBox + kUsageBox);  // raw CP437, no control sequences
  }
}

TEST(AreaxferProgramTest, MissingPcboardDatEndsWithFour) {
  TempDir work;
  // Neither argument is a known switch, so the defaults stay: updating is on and the message names
  // the default PCBDAT path. This end shows no closing box.
  ProcessResult r = RunProcess(kAreaxfer, {"/X=1", "FOO"}, PlainOptions(work));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, kTitleBox + "\n\n*** Unable to open \\PCB\\PCBOARD.DAT ***\n\n");

  // Arguments of any length and content are taken or ignored as usual.
  r = RunProcess(kAreaxfer,
                 {"/DIR=" + std::string(100000, 'A'), "/" + std::string(100000, 'Z'),
                  "\xFF\x01\x1B[2J", "/FL=\xFF"},
                 PlainOptions(work));
  // The whole output is compared again, so none of the odd bytes, such as the escape sequence in
  // the third argument, may be echoed to it.
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, kTitleBox + "\n\n*** Unable to open \\PCB\\PCBOARD.DAT ***\n\n");

  // The path comes from the settings file, found through INIT; a switch wins.
  WriteHostFile(work / "cfg/SYSMIG.INI", "[AREAXFER]\r\nPCBDAT=" + work.path() + "/NONE.DAT\r\n");
  ProcessOptions options = PlainOptions(work);
  options.env.push_back("INIT=" + work.path() + "/cfg");
  r = RunProcess(kAreaxfer, {}, options);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.out.find("*** Unable to open " + work.path() + "/NONE.DAT ***"), std::string::npos);
  // The file found through INIT still names NONE.DAT here; /PD= replaces it because switches are
  // applied after the file.
  r = RunProcess(kAreaxfer, {"/PD=\\ELSEWHERE\\PCBOARD.DAT"}, options);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.out.find("*** Unable to open \\ELSEWHERE\\PCBOARD.DAT ***"), std::string::npos);
}

TEST(AreaxferProgramTest, CompleteRunShowsTheClosingBox) {
  vbbsfixture::VBBSInstall vbbs;
  vbbsfixture::WriteSysPaths(vbbs);
  vbbsfixture::WriteDatabaseCfg(vbbs, {});
  vbbsfixture::WriteDbGroupCfg(vbbs, {});
  TempDir work;
  ProcessOptions options = PlainOptions(work);
  options.env.push_back(vbbsfixture::DriveEnv(vbbs));
  ProcessResult r = RunProcess(kAreaxfer, {"/UP=N", "/UD=N", "/VM=" + vbbs.mainDir}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  // The title box is expected twice, back to back. Clearing the screen leaves no bytes in a pipe,
  // so both copies stand at the very start.
  EXPECT_EQ(r.out.substr(0, 2 * kTitleBox.size()), kTitleBox + kTitleBox);
  // Stops the test when the output is too short: the subtraction below is unsigned and would wrap,
  // and substr throws for a start past the end.
  ASSERT_GE(r.out.size(), kClosingBox.size());
  EXPECT_EQ(r.out.substr(r.out.size() - kClosingBox.size()), kClosingBox);
}

TEST(AreaxferProgramTest, BoxesAreBoxDrawingInUtf8) {
  TempDir work;
  // Each border character takes three bytes in UTF-8, so std::string(64, c) cannot repeat it and a
  // loop appends the piece 64 times.
  const std::string top = "\u2554" + [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\u2550";
    return s;
  }() + "\u2557";
  const std::string row =
      "\u2551      /UD=   Use FILE_ID.DIZ descriptions  {Y|n}                \u2551";

  // On a terminal with a UTF-8 locale.
  ProcessOptions options;
  // PlainOptions is not used here because its LC_ALL=C would outrank LANG. An empty LC_ALL or
  // LC_CTYPE counts as unset, which leaves the choice to LANG.
  options.workingDirectory = work.path();
  options.env = {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"};
  ProcessResult r = platform::testing::RunInTerminal(kAreaxfer, {"/?"}, options, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(top), std::string::npos);
  EXPECT_NE(r.out.find(row), std::string::npos);
  // The box characters start with 0xE2 in UTF-8, so a converted box cannot contain this byte.
  EXPECT_EQ(r.out.find('\xC9'), std::string::npos);  // no raw CP437 left

  // Asked for explicitly, also into a pipe.
  options.env = {"LC_ALL=C", "SYSMIG_CONSOLE=utf8"};
  r = RunProcess(kAreaxfer, {"/?"}, options);
  EXPECT_EQ(r.status, 1);
  // Position 1 means that a single line break comes before the border: no screen-clearing sequence
  // is written into the pipe.
  EXPECT_EQ(r.out.find(top), 1u);
  EXPECT_NE(r.out.find(row), std::string::npos);
}

}  // namespace

}  // namespace areaxfer
