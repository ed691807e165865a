// Tests of the console routines and the fatal exit.
#include "pcboard/pcb_console.h"

#include <gtest/gtest.h>

#include <string>

#include "pcboard/console_fixture.h"
#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/console.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace {

using pcbfixture::ExitCalled;
using pcbfixture::ScreenRow;
using pcbfixture::ThrowOnExit;

// FatalExit never returns, so the fixture puts ThrowOnExit in place of the real exit: RunFatalExit
// catches the ExitCalled it throws, and the tests can then examine the screen state. InitVideo
// runs before each test because PcbState outlives a single test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVideo();
    platform::SetExitInterceptorForTesting(ThrowOnExit);
  }
  // Without this the interceptor would still be in place for FatalExitDeathTest, which needs the
  // real exit.
  void TearDown() override { platform::SetExitInterceptorForTesting(nullptr); }

  // Runs FatalExit(message); returns the exit status and stdout in *out.
  int RunFatalExit(const char* message, std::string* out) {
    ::testing::internal::CaptureStdout();
    int status = -1;
    try {
      FatalExit(message);
    } catch (const ExitCalled& exit) {
      status = exit.status;
    }
    *out = ::testing::internal::GetCapturedStdout();
    return status;
  }
};

TEST_F(ConsoleTest, FatalExitShowsMessageAndEndsWith99) {
  ::testing::internal::CaptureStdout();
  WriteTextAt(0, 5, "left over", 0x07);
  // Flushed while the first capture is running, so that the line for "left over" is thrown away
  // with it and does not turn up in the output of RunFatalExit.
  platform::ConsoleFlush();
  ::testing::internal::GetCapturedStdout();
  std::string out;
  EXPECT_EQ(RunFatalExit("Unable to open PCBOARD.DAT", &out), 99);
  EXPECT_EQ(ScreenRow(0), "Unable to open PCBOARD.DAT");
  EXPECT_EQ(ScreenRow(1), "Exiting to DOS!");
  EXPECT_EQ(ScreenRow(5), "");  // the screen was cleared first
  EXPECT_EQ(PcbState().screen[0] >> 8, 0x0F);
  EXPECT_EQ(PcbState().screen[kScreenColumns] >> 8, 0x0F);
  // A blank cell as ClearVideoScreen leaves it: attribute 07h in the high byte, a space (20h) in
  // the low byte.
  EXPECT_EQ(PcbState().screen[2 * kScreenColumns], 0x0720);
  EXPECT_EQ(PcbState().cursorShape, 0x0607);  // normal cursor for the DOS prompt
  // Not a terminal: the texts as plain lines.
  EXPECT_EQ(out, "Unable to open PCBOARD.DAT\nExiting to DOS!\n");
}

TEST_F(ConsoleTest, LongFatalMessageContinuesUnderExitingToDos) {
  std::string message = std::string(80, 'a') + "bcdefghijklmnopqrstuvwxyz";
  std::string out;
  EXPECT_EQ(RunFatalExit(message.c_str(), &out), 99);
  EXPECT_EQ(ScreenRow(0), std::string(80, 'a'));
  // The 25 letters after the 80 a's first fill row 1 from column 0; the 15 characters of "Exiting
  // to DOS!" then replace b to p and leave q to z.
  EXPECT_EQ(ScreenRow(1), "Exiting to DOS!qrstuvwxyz");
  EXPECT_EQ(out, message + "\nExiting to DOS!\n");
}

TEST_F(ConsoleTest, FatalExitPausesAboutThreeSeconds) {
  platform::testing::SimulatedClockScope clock;
  std::string out;
  EXPECT_EQ(RunFatalExit("pause", &out), 99);
  // The beep's 300 ms, then the pause of 3 s.
  EXPECT_EQ(clock.Elapsed(), 3300);
}

// A plain TEST without the fixture: the process started for EXPECT_EXIT has to end through the
// real exit.
TEST(FatalExitDeathTest, RealExitStatusIs99) {
  EXPECT_EXIT(FatalExit("Wrong version of PCBOARD.DAT file"), ::testing::ExitedWithCode(99), "");
}

TEST_F(ConsoleTest, WriteTextAtWrapsAndStopsAtTheEndOfTheScreen) {
  ::testing::internal::CaptureStdout();
  ClearVideoScreen();
  WriteTextAt(75, 3, "0123456789", 0x1E);
  // Cell 24 x 80 + 78 = 1998 leaves room for two characters, so X and Y are stored and Z and W are
  // dropped; the plain line on stdout still carries all four.
  WriteTextAt(78, 24, "XYZW", 0x07);
  platform::ConsoleFlush();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0123456789\nXYZW\n");
  EXPECT_EQ(ScreenRow(3), std::string(75, ' ') + "01234");
  EXPECT_EQ(ScreenRow(4), "56789");
  EXPECT_EQ(PcbState().screen[4 * kScreenColumns] >> 8, 0x1E);
  EXPECT_EQ(ScreenRow(24), std::string(78, ' ') + "XY");
}

// colorCard and egaVgaCard are added to pick the row of the shape table: 0 for neither, 1 for
// colour alone, 2 for both.
TEST_F(ConsoleTest, CursorShapesByCard) {
  const struct {
    bool colorCard, egaVga;
    int kind;
    uint16_t shape;
  } cases[] = {
      {false, false, kCursorHidden, 0x2000}, {false, false, kCursorNormal, 0x0B0C},
      {false, false, kCursorBlock, 0x000D},  {false, false, kCursorHalfBlock, 0x070D},
      {true, false, kCursorNormal, 0x0607},  {true, false, kCursorHalfBlock, 0x0307},
      {true, true, kCursorBlock, 0x0007},    {true, true, kCursorHidden, 0x2000},
  };
  for (const auto& c : cases) {
    PcbState().colorCard = c.colorCard;
    PcbState().egaVgaCard = c.egaVga;
    SetCursorShape(c.kind);
    EXPECT_EQ(PcbState().cursorShape, c.shape) << c.colorCard << c.egaVga << c.kind;
    EXPECT_EQ(platform::ConsoleCursorVisible(), c.kind != kCursorHidden);
  }
  SetCursorShape(kCursorNormal);
}

TEST_F(ConsoleTest, SpeakerSoundsAbove18Hz) {
  // 18 Hz would need the divisor 1193181 / 18 = 66287, too large for 16 bits; 19 Hz gives 62799,
  // which fits.
  SpeakerOn(18);
  EXPECT_EQ(PcbState().speakerGate, 0);
  SpeakerOn(19);
  EXPECT_EQ(PcbState().speakerGate, 3);
  EXPECT_EQ(PcbState().speakerDivisor, 1193181 / 19);
  SpeakerOff();
  EXPECT_EQ(PcbState().speakerGate, 0);
  platform::testing::SimulatedClockScope clock;
  Beep(1000, 22);
  EXPECT_EQ(clock.Elapsed(), 220);
  EXPECT_EQ(PcbState().speakerGate, 0);
  // SpeakerOff clears the gate bits only, so the divisor of the last tone remains: 1193181 / 1000
  // = 1193.
  EXPECT_EQ(PcbState().speakerDivisor, 1193);
}

TEST(DelayTest, DelayCountsTensOfMilliseconds) {
  InitVideo();
  platform::testing::SimulatedClockScope clock;
  Delay(22);
  EXPECT_EQ(clock.Elapsed(), 220);
  Delay(0);
  EXPECT_EQ(clock.Elapsed(), 220);
  // With delayUnits 0 even a long Delay returns at once. The state is shared, so CalibrateDelay
  // must follow.
  PcbState().delayUnits = 0;
  Delay(1000);
  EXPECT_EQ(clock.Elapsed(), 220);
  CalibrateDelay();
  EXPECT_GT(PcbState().delayUnits, 0);
}

// On a terminal: the console probe runs FatalExit inside a pseudo-terminal.
TEST(TerminalTest, FatalExitDrawsWithColoursAndBell) {
  platform::testing::ProcessResult result =
      platform::testing::RunInTerminal(SYSMIG_BINARY_DIR "/pcboard/pcb_console_probe", {},
                                       platform::testing::ProcessOptions{}, "", 0);
  EXPECT_EQ(result.status, 99);
  const std::string& out = result.out;
  std::size_t clear = out.find("\x1b[2J");
  // Terminal positions count from 1, so cell (0, 0) appears as 1;1 and SetCursorPosition(0, 3) as
  // 4;1.
  std::size_t message = out.find("\x1b[1;1HFatal message");
  std::size_t exiting = out.find("\x1b[2;1HExiting to DOS!");
  ASSERT_NE(clear, std::string::npos) << out;
  ASSERT_NE(message, std::string::npos) << out;
  ASSERT_NE(exiting, std::string::npos) << out;
  EXPECT_LT(clear, message);
  EXPECT_LT(message, exiting);
  EXPECT_NE(out.find('\a'), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;37;40;1m"), std::string::npos);  // bright white on black
  EXPECT_NE(out.find("\x1b[4;1H"), std::string::npos);        // cursor below the message
}

}  // namespace
