// Tests of the path, comparison, wait and console helpers.
#include "settings/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/test_support.h"

namespace {


TEST(MakeFilePathTest, JoinsDirectoryAndName) {
  struct {
    const char* dir;
    const char* name;
    const char* out;
  } cases[] = {
      {"C:\\VBBS", "DATABASE.CFG", "C:\\VBBS\\DATABASE.CFG"},
      {"C:\\VBBS\\", "DATABASE.CFG", "C:\\VBBS\\DATABASE.CFG"},
      {"", "DATABASE.CFG", "\\DATABASE.CFG"},
      {"C:\\MY DIR", "X.DAT", "C:\\MY\\X.DAT"},
      {"C:\\", "X.DAT", "C:\\X.DAT"},
      {"C:", "X.DAT", "C:\\X.DAT"},
      {"D:/VBBS/", "X.DAT", "D:/VBBS/\\X.DAT"},  // only a backslash counts as the end
      {"C:\\FILES", "FILE.ZIP EXTRA", "C:\\FILES\\FILE.ZIP"},
      {" C:\\LEADING", "X", "\\X"},  // the directory ends at its first blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
    char out[80];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(MakeFilePath(c.dir, c.name, out), 0);
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(MakeFilePathLength(c.dir, c.name), static_cast<int>(std::strlen(c.out)));
  }
}

TEST(MakeFilePathTest, RefusesBadNamesAndMissingOutput) {
  char out[16] = "untouched";
  EXPECT_EQ(MakeFilePath("C:\\VBBS", " FILE", out), -1);
  EXPECT_EQ(MakeFilePath("C:\\VBBS", "", out), -1);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(MakeFilePath("C:\\VBBS", "FILE", nullptr), -2);
  EXPECT_EQ(MakeFilePath("C:\\VBBS", " FILE", nullptr), -1);  // the name is checked first
  EXPECT_EQ(MakeFilePathLength("C:\\VBBS", " FILE"), -1);
  EXPECT_EQ(MakeFilePathLength("C:\\VBBS", ""), -1);
}

TEST(CompareFilePathsTest, CutsAtTheFirstSpaceAndIgnoresCase) {
  struct {
    std::string a;
    std::string b;
    int result;
    std::string cutA;  // a after the call
  } cases[] = {
      {"foo.zip", "FOO.ZIP  ", 0, "foo.zip"},
      {"FILE.ZIP extra", "file.zip", 0, "FILE.ZIP"},
      {"A.ZIP", "B.ZIP", 1, "A.ZIP"},
      {"A", "AB", 1, "A"},
      {"AB", "A", 1, "AB"},
      {"", "", 0, ""},
      {" leading", "", 0, ""},
      {std::string(259, 'A') + " x", std::string(259, 'a'), 0, std::string(259, 'A')},
      {std::string(260, 'A') + " x", std::string(260, 'A'), 1, std::string(260, 'A') + " x"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.a.substr(0, 20));
    std::string a = c.a;
    std::string b = c.b;
    EXPECT_EQ(CompareFilePaths(a.data(), b.data()), c.result);
    EXPECT_EQ(std::string(a.c_str()), c.cutA);
  }
}

// Returns the milliseconds WaitSeconds(seconds) paused, on the simulated
// clock started wallMillis past a whole second.
int64_t MillisecondsWaited(int16_t seconds, int wallMillis) {
  platform::testing::SimulatedClockScope clock;
  platform::AdvanceSimulatedClock(wallMillis);
  WaitSeconds(seconds);
  return clock.Elapsed() - wallMillis;
}

TEST(WaitSecondsTest, WaitsUntilTheClockShowsThatManyMoreSeconds) {
  const struct {
    int16_t seconds;
    int wallMillis;  // where in its second the clock stood at the start
    int64_t waited;
  } cases[] = {
      {2, 0, 2000}, {2, 999, 1001}, {2, 500, 1500}, {4, 0, 4000}, {0, 300, 0}, {-5, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MillisecondsWaited(c.seconds, c.wallMillis), c.waited)
        << c.seconds << " s from " << c.wallMillis << " ms";
  }
}

TEST(ConsoleCallsTest, CursorPositionAndVisibility) {
  platform::ConsoleMoveCursor(10, 5);
  EXPECT_EQ(GetCursorPos(), 0x0A05);
  platform::ConsoleMoveCursor(24, 79);
  EXPECT_EQ(GetCursorPos(), 0x184F);
  ClearScreen();
  EXPECT_EQ(GetCursorPos(), 0x184F);  // clearing leaves the cursor where it was

  CursorOff();
  EXPECT_FALSE(platform::ConsoleCursorVisible());
  CursorOn();
  EXPECT_TRUE(platform::ConsoleCursorVisible());
}

}  // namespace
