// PCBOARD.DAT loading: every kind of line, the version check, the port
// override, line 96 and the shape of the file (short, long lines, binary).
#include "pcboard/pcb_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/console.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"

namespace {

using pcbfixture::DatText;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The build defines SYSMIG_BINARY_DIR as a string literal, which the compiler joins with the rest.
// The probe must be built before the failure tests run.
const char kProbe[] = SYSMIG_BINARY_DIR "/pcboard/pcb_config_probe";

// Loads a PCBOARD.DAT holding text and returns the configuration.
const PcbConfig& Load(const std::string& text) {
  // Both are static because PcbState() keeps a bare pointer to the path after this function
  // returns. The result refers to the one shared record, so the next Load changes what an earlier
  // reference shows.
  static TempDir dir;
  static std::string path;
  path = dir / "PCBOARD.DAT";
  WriteHostFile(path, text);
  // Taken only after path has its new value, since assigning to a string may move its buffer.
  PcbState().pcboardDatPath = path.c_str();
  LoadPcboardDat();
  return PcbState().config;
}

// ---- Every line into its field ------------------------------------------

// The text written on line n for each kind, and the value it must give.
std::string TextLine(int n) {
  return "L" + std::to_string(n) +
         "-abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}
// The sign alternates so that both signs are tested. The largest Int line, 262, gives 26200, which
// stays within 16 bits.
int IntValue(int n) { return n % 2 == 0 ? n * 100 : -n * 100; }
int Int8Text(int n) { return n + 200; }  // above 255 for lines from 56 on
int32_t LongValue(int n) { return n * 1000003; }
// The 1 on every third line must come out false, which catches a reader that takes any nonzero
// number as true.
const char* FlagText(int n) { return n % 3 == 0 ? "-1" : n % 3 == 1 ? "1" : "0"; }

// Builds the file contents from the same table that declares the record, so a new row gets a test
// line by itself. Array rows put one entry for each of their lines.
std::map<int, std::string> AllKindsLines() {
  std::map<int, std::string> lines;
  auto put = [&](int n, const std::string& text) { lines[n] = text; };
#define PUT_Text(line, size) put(line, TextLine(line) + "   ");
#define PUT_Int(line, size) put(line, std::to_string(IntValue(line)));
#define PUT_Int8(line, size) put(line, std::to_string(Int8Text(line)));
#define PUT_Long(line, size) put(line, std::to_string(LongValue(line)));
#define PUT_Flag(line, size) put(line, FlagText(line));
#define PUT_Hex(line, size) put(line, "2e8");
#define PUT_Letter(line, size) put(line, "1");
#define PUT_IntArray(line, size) \
  for (int i = 0; i < size; ++i) put(line + i, std::to_string(IntValue(line + i)));
#define PUT_Int8Array(line, size) \
  for (int i = 0; i < size; ++i) put(line + i, std::to_string(Int8Text(line + i)));
#define PUT_Ignored(line, size) put(line, "ignored");
#define PUT_LINE(line, kind, size, name) PUT_##kind(line, size)
  PCB_CONFIG_LINES(PUT_LINE)
  return lines;
}

void CheckText(const char* field, int line, int size) {
  if (line == 1) return;  // the version, checked by itself
  std::string expected = TextLine(line).substr(0, size - 1);
  EXPECT_EQ(field, expected) << "line " << line;
}
void CheckInt(int16_t field, int line) { EXPECT_EQ(field, IntValue(line)) << "line " << line; }
void CheckInt8(uint8_t field, int line) {
  EXPECT_EQ(field, Int8Text(line) & 0xFF) << "line " << line;
}
void CheckLong(int32_t field, int line) { EXPECT_EQ(field, LongValue(line)) << "line " << line; }
void CheckFlag(bool field, int line) { EXPECT_EQ(field, line % 3 == 0) << "line " << line; }

#define CHECK_Text(field, line, size) CheckText(field, line, size);
#define CHECK_Int(field, line, size) CheckInt(field, line);
#define CHECK_Int8(field, line, size) CheckInt8(field, line);
#define CHECK_Long(field, line, size) CheckLong(field, line);
#define CHECK_Flag(field, line, size) CheckFlag(field, line);
#define CHECK_Hex(field, line, size) EXPECT_EQ(field, 0x2E8) << "line " << line;
#define CHECK_Letter(field, line, size) EXPECT_EQ(field, 'A') << "line " << line;
#define CHECK_IntArray(field, line, size) \
  for (int i = 0; i < size; ++i) CheckInt(field[i], line + i);
#define CHECK_Int8Array(field, line, size) \
  for (int i = 0; i < size; ++i) CheckInt8(field[i], line + i);
#define CHECK_Ignored(field, line, size)
// Needs a variable named config where it is used. CHECK_Ignored drops its arguments, so
// config.Line107, which does not exist, never reaches the compiler.
#define CHECK_LINE(line, kind, size, name) CHECK_##kind(config.name, line, size)

TEST(PcboardDatLines, Version150FileFillsEveryFieldFromItsOwnLine) {
  const PcbConfig& config = Load(DatText("PCBoard 15.0", AllKindsLines()));
  // Line 52 is no standard port name, so lines 158 and 159 keep their values;
  // line 96 is a text without leading dots.
  EXPECT_STREQ(config.Version, "PCBoard 15.0");
  PCB_CONFIG_LINES(CHECK_LINE)
}

TEST(PcboardDatLines, Version145FileStopsAfterLine198) {
  // The lines after 198 are supplied here too, so only the version can keep their fields empty.
  const PcbConfig& config = Load(DatText("14.5", AllKindsLines()));
  EXPECT_EQ(config.Line198, Int8Text(198) & 0xFF);
  EXPECT_STREQ(config.Line199, "");
  EXPECT_STREQ(config.Line229, "");
  EXPECT_EQ(config.Line220, 0);
  EXPECT_EQ(config.Line234[7], 0);
  EXPECT_EQ(config.ShellEnvironmentSize, 0);
  EXPECT_FALSE(config.Line264);
  EXPECT_EQ(config.Line266, 0);
}

// The named fields, from literal lines, so that each sits on its documented line.
TEST(PcboardDatLines, NamedFieldsComeFromTheirLines) {
  const PcbConfig& config = Load(DatText("15.0", {
                                                     {27, "C:\\PCB\\GEN\\"},
                                                     {30, "C:\\PCB\\MAIN\\CALLER  "},
                                                     {31, "C:\\PCB\\MAIN\\CNAMES"},
                                                     {49, "C:\\PCB\\PCBML.DAT"},
                                                     {52, "COM3:"},
                                                     {53, "38400"},
                                                     {90, "-1"},
                                                     {91, "7"},
                                                     {92, "15"},
                                                     {108, "12"},
                                                     {119, "2"},
                                                     {158, "5"},
                                                     {159, "3E8"},
                                                     {168, "-1"},
                                                     {242, "1024"},
                                                 }));
  EXPECT_STREQ(config.PcbTextDir, "C:\\PCB\\GEN\\");
  EXPECT_STREQ(config.CallerLogFile, "C:\\PCB\\MAIN\\CALLER");
  EXPECT_STREQ(config.ConferenceDataFile, "C:\\PCB\\MAIN\\CNAMES");
  EXPECT_STREQ(config.PcbmlDatFile, "C:\\PCB\\PCBML.DAT");
  EXPECT_STREQ(config.ComPortName, "COM3:");
  EXPECT_EQ(config.ComBaudRate, 38400);
  EXPECT_TRUE(config.NetworkNode);
  EXPECT_EQ(config.NodeNumber, 7);
  EXPECT_EQ(config.BusyFileSeconds, 15);
  EXPECT_EQ(config.HighestConference, 12);
  EXPECT_EQ(config.PrinterPort, 2);
  EXPECT_EQ(config.ComIrq, 5);
  EXPECT_EQ(config.ComBaseAddress, 0x3E8);
  EXPECT_TRUE(config.CallerLogFlush);
  EXPECT_EQ(config.ShellEnvironmentSize, 1024);
  // The file layer's part of it.
  const PcbFileSettings& file = PcbState().fileSettings;
  EXPECT_STREQ(file.callerLogFile, "C:\\PCB\\MAIN\\CALLER");
  EXPECT_TRUE(file.networkNode);
  EXPECT_EQ(file.nodeNumber, 7);
  EXPECT_EQ(file.busyFileSeconds, 15);
  EXPECT_TRUE(file.callerLogFlush);

  // A file of one line leaves the file layer without a caller log again.
  Load("15.0\r\n");
  // Checked after a load that filled these settings, so values left from it would show.
  EXPECT_STREQ(PcbState().fileSettings.callerLogFile, "");
  EXPECT_FALSE(PcbState().fileSettings.networkNode);
  EXPECT_EQ(PcbState().fileSettings.busyFileSeconds, 0);
}

// ---- Conversions of each kind -------------------------------------------

struct KindCase {
  // The expected value is a long so that one table can hold numbers, flags, letters and addresses.
  int line;
  const char* text;
  long expected;
};

long FieldOfLine(const PcbConfig& config, int line) {
  switch (line) {
    case 53: return config.ComBaudRate;         // long
    case 87: return config.Line87;              // letter
    case 90: return config.NetworkNode;         // flag
    case 92: return config.BusyFileSeconds;     // integer, 8-bit
    case 108: return config.HighestConference;  // integer
    case 159: return config.ComBaseAddress;     // hexadecimal
  }
  // A case for a line not listed above fails here instead of being compared with a made-up 0.
  ADD_FAILURE() << "no field for line " << line;
  return 0;
}

TEST(PcboardDatKinds, EachKindConvertsItsLine) {
  const KindCase cases[] = {
      // integer: first 9 characters, blanks, sign, digits up to another character
      {108, "42", 42},
      {108, "   -7", -7},
      {108, "+5", 5},
      {108, "12abc", 12},
      {108, "abc", 0},
      {108, "", 0},
      {108, "-", 0},
      {108, "32767", 32767},
      {108, "65535", -1},              // 16-bit
      {108, "123456789", -13035},      // 123456789 in 16 bits
      {108, "1234567890123", -13035},  // only the first 9 characters count
      {108, "00000000012", 0},         // the 2 lies beyond the ninth character
      // integer, 8-bit: low byte
      {92, "300", 44},
      {92, "-1", 255},
      // long
      {53, "115200", 115200},
      {53, "-2400", -2400},
      {53, "9999999999", 999999999},
      // flag: -1 only
      {90, "-1", 1},
      {90, "  -1  ", 1},
      {90, "1", 0},
      {90, "0", 0},
      {90, "", 0},
      {90, "Y", 0},
      // letter
      {87, "-1", 'Y'},
      {87, "1", 'A'},
      {87, "0", 'N'},
      {87, "2", 'N'},
      {87, "", 'N'},
      // hexadecimal: every non-digit skipped, 16-bit
      {159, "2F8", 0x2F8},
      {159, "2f8", 0x2F8},
      {159, "0x2F8", 0x2F8},
      {159, " 3E8h", 0x3E8},
      {159, "12345", 0x2345},
      {159, "G-Z", 0},
      {159, "", 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + " \"" + c.text + "\"");
    const PcbConfig& config = Load(DatText("14.5", {{c.line, c.text}, {52, "COM3:"}}, 198));
    EXPECT_EQ(FieldOfLine(config, c.line), c.expected);
  }
}

TEST(PcboardDatKinds, TextsLoseTrailingBlanksKeepLeadingOnesAndAreCut) {
  const PcbConfig& config =
      Load(DatText("14.5", {
                               {2, "  NODE ONE     "},             // text 16
                               {3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},  // text 14: 13 characters kept
                               {52, "COM3:   "},
                               {66, "      "},  // only blanks: empty
                           }));
  // The line is 15 characters long and would fit whole, so its five trailing blanks go by trimming
  // and not by the cut.
  EXPECT_STREQ(config.Line2, "  NODE ONE");
  EXPECT_STREQ(config.Line3, "ABCDEFGHIJKLM");
  EXPECT_STREQ(config.ComPortName, "COM3:");
  EXPECT_STREQ(config.Line66, "");
}

// ---- Port override and line 96 ------------------------------------------

TEST(PcboardDatPort, StandardPortNamesFixInterruptAndBase) {
  struct Case {
    const char* port;
    int irq;
    uint16_t base;
  } cases[] = {
      {"COM1:", 4, 0x3F8}, {"COM1", 4, 0x3F8},  {"COM2:", 3, 0x2F8},
      {"PORT1", 0, 0},     {"COM3:", 5, 0x2E8},  // lines 158 and 159 stand
      {"com1:", 5, 0x2E8},                       // compared with case
      {"", 5, 0x2E8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const PcbConfig& config = Load(DatText("14.5", {{52, c.port}, {158, "5"}, {159, "2E8"}}));
    EXPECT_EQ(config.ComIrq, c.irq);
    EXPECT_EQ(config.ComBaseAddress, c.base);
  }
}

TEST(PcboardDatLine96, LeadingDotsAreRemoved) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {".ZIP", "ZIP"}, {"..ZIP", "ZIP"},   {"ZIP", "ZIP"}, {"Z.IP", "Z.IP"},
      {"....", ""},    {"..ARJX", "ARJX"},  // dots go before the text is cut to 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cutting first would turn ..ARJX into ..AR and leave only AR; removing the dots first keeps
    // all four letters.
    EXPECT_STREQ(Load(DatText("14.5", {{96, c.text}})).Line96, c.expected);
  }
}

// ---- Version and shape of the file --------------------------------------

TEST(PcboardDatVersion, VersionTextAnywhereInLineOne) {
  // Both lines lie beyond 198, so their fields show which version the title was taken for.
  std::map<int, std::string> lines = {{199, "EXTENDED"}, {242, "512"}};
  EXPECT_STREQ(Load(DatText("PCBoard Version 15.0 (beta)", lines)).Line199, "EXTENDED");
  // Must stay before the next Load, which overwrites the shared record.
  EXPECT_EQ(PcbState().config.ShellEnvironmentSize, 512);
  EXPECT_STREQ(Load(DatText("PCBoard 14.5a", lines)).Line199, "");
  // A title naming both is read as 15.0.
  EXPECT_STREQ(Load(DatText("14.5 upgraded to 15.0", lines)).Line199, "EXTENDED");
}

TEST(PcboardDatShape, SingleLineFileLeavesEverythingElseEmpty) {
  Load(DatText("15.0", {{108, "9"}, {30, "C:\\LOG"}}));  // earlier contents are cleared
  const PcbConfig& config = Load("15.0");                // no line end at all
  PcbConfig expected;
  // Clears the padding between members too, since the comparison below goes byte by byte.
  std::memset(&expected, 0, sizeof expected);
  std::strcpy(expected.Version, "15.0");
  expected.Line87 = 'N';  // a letter line reads 0 at end of file, which is 'N'
  const unsigned char* got = reinterpret_cast<const unsigned char*>(&config);
  const unsigned char* want = reinterpret_cast<const unsigned char*>(&expected);
  // Comparing raw bytes covers every field without naming it. The offset printed on failure tells
  // which member differs.
  for (std::size_t i = 0; i < sizeof expected; ++i) ASSERT_EQ(got[i], want[i]) << "offset " << i;
}

TEST(PcboardDatShape, FileEndingEarlyLeavesLaterFieldsZero) {
  const PcbConfig& config = Load(DatText("14.5", {{91, "3"}, {108, "9"}, {168, "-1"}}, 100));
  EXPECT_EQ(config.NodeNumber, 3);
  EXPECT_EQ(config.HighestConference, 0);
  EXPECT_FALSE(config.CallerLogFlush);
}

TEST(PcboardDatShape, OverlongLineIsTwoLinesAndShiftsTheRest) {
  // 3000 characters on line 2: 2047 go to line 2, the rest is read as line 3,
  // so every later field takes the line before its own.
  const PcbConfig& config =
      Load(DatText("14.5", {{2, std::string(3000, 'a')}, {3, "-1"}, {107, "8"}, {108, "99"}}));
  EXPECT_STREQ(config.Line2, std::string(15, 'a').c_str());
  EXPECT_STREQ(config.Line3, std::string(13, 'a').c_str());
  EXPECT_TRUE(config.Line4);  // the "-1" of line 3
  EXPECT_EQ(config.HighestConference, 8);
}

TEST(PcboardDatShape, BinaryBytesStayInTheirLine) {
  // The length 6 is given because the bytes contain a NUL, where a plain C string would end.
  std::string binary("\x01\xFF\x00\xB3\tX", 6);
  const PcbConfig& config = Load(DatText("14.5", {{2, binary}, {24, "\xC9\xCD\xBB"}, {108, "4"}}));
  EXPECT_STREQ(config.Line2, "\x01\xFF");  // the text ends at its NUL
  EXPECT_STREQ(config.Line24, "\xC9\xCD\xBB");
  EXPECT_EQ(config.HighestConference, 4);
}

TEST(PcboardDatShape, EndOfFileCharacterEndsTheFile) {
  const PcbConfig& config = Load(DatText("14.5", {{91, "3\x1A"}, {108, "9"}}));
  // The number before the 1A byte still counts; the lines after it read as if the file had ended.
  EXPECT_EQ(config.NodeNumber, 3);
  EXPECT_EQ(config.HighestConference, 0);
}

TEST(PcboardDatShape, LoneLineFeedsDoNotEndLines) {
  const PcbConfig& config = Load("14.5\r\nA\nB\r\n-1\r\n");
  // If a lone line feed ended a line, Line2 would be A and Line3 would be B.
  EXPECT_STREQ(config.Line2, "A\nB");
  EXPECT_STREQ(config.Line3, "-1");
}

// ---- Failures end the program -------------------------------------------

// Loads the file in the PCBOARD.DAT probe, a child process.
platform::testing::ProcessResult LoadInChild(const std::string& path) {
  // FatalExit ends the whole process, so a failing load in this one would stop the test run.
  return platform::testing::RunProcess(kProbe, {path});
}

TEST(PcboardDatFailure, WrongVersionIsFatal) {
  TempDir dir;
  // Near misses: 15 lacks the .0, and 15,0 has a comma for the point.
  for (const char* version : {"14.0", "", "15", "PCBoard 15,0"}) {
    SCOPED_TRACE(version);
    WriteHostFile(dir / "PCBOARD.DAT", DatText(version, {{108, "3"}}));
    auto result = LoadInChild(dir / "PCBOARD.DAT");
    EXPECT_EQ(result.status, 99);
    EXPECT_NE(result.out.find("Wrong version of PCBOARD.DAT file"), std::string::npos)
        << result.out;
    // The probe prints this word only after LoadPcboardDat returns, so its absence shows that the
    // load never came back.
    EXPECT_EQ(result.out.find("loaded"), std::string::npos);
  }
}

TEST(PcboardDatFailure, MissingFileIsFatal) {
  TempDir dir;
  auto result = LoadInChild(dir / "NOWHERE.DAT");
  EXPECT_EQ(result.status, 99);
  EXPECT_NE(result.out.find("Unable to open PCBOARD.DAT"), std::string::npos) << result.out;
}

TEST(PcboardDatFailure, GoodFileLoadsInChild) {
  TempDir dir;
  WriteHostFile(dir / "PCBOARD.DAT", DatText("14.5", {}));
  auto result = LoadInChild(dir / "PCBOARD.DAT");
  EXPECT_EQ(result.status, 0) << result.err;
  // Compares the entire output, so an extra message on a good load fails as well. It also shows
  // that the probe works, which gives the two failure tests above their meaning.
  EXPECT_EQ(result.out, "loaded 14.5\n");
}

TEST(PcboardDatFailure, WrongVersionDeathTest) {
  TempDir dir;
  WriteHostFile(dir / "PCBOARD.DAT", DatText("13.0", {}));
  static std::string path;
  path = dir / "PCBOARD.DAT";
  // Set before EXPECT_EXIT so that the child process, where the load runs, has the simulated clock
  // too.
  platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
  EXPECT_EXIT(
      {
        PcbState().pcboardDatPath = path.c_str();
        LoadPcboardDat();
      },
      ::testing::ExitedWithCode(99), "");
}

}  // namespace
