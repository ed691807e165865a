// Tests of the file name comparison and the whole-second wait.
#include "vbbsdata/vbbs_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "platform/test_support.h"

namespace {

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

}  // namespace
