// Tests of the environment, clock, exit hooks and outside programs.
#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

TEST(SystemTest, Environment) {
  EXPECT_EQ(SetEnv("SYSMIG_SYSTEM_TEST", "C:\\PCB\\PCBOARD.DAT"), 0);
  EXPECT_STREQ(GetEnv("SYSMIG_SYSTEM_TEST"), "C:\\PCB\\PCBOARD.DAT");
  EXPECT_EQ(GetEnv("SYSMIG_NOT_SET_ANYWHERE"), nullptr);
}

// The host's clock, read without waiting on it.
TEST(ClockTest, HostClockReadsTheSystemClocks) {
  const Clock& previous = SetClockForTesting(HostClock());
  int64_t before = static_cast<int64_t>(time(nullptr));
  int64_t now = NowSeconds();
  // time() may lag the precise clock by a coarse tick.
  EXPECT_GE(now, before);
  EXPECT_LE(now, static_cast<int64_t>(time(nullptr)) + 1);
  LocalDateTime local = LocalNow();
  EXPECT_GE(local.year, 2024);
  EXPECT_GE(local.month, 1);
  EXPECT_LE(local.month, 12);
  uint32_t ticks = BiosTicks();
  EXPECT_GE(BiosTicks(), ticks);
  int64_t monotonic = HostClock().monotonicMicroseconds();
  EXPECT_GE(HostClock().monotonicMicroseconds(), monotonic);
  SetClockForTesting(previous);
}

// The simulated clock moves by exactly the pauses, at the BIOS tick rate.
TEST(ClockTest, SimulatedClockMovesByThePausesAlone) {
  testing::SimulatedClockScope clock(1767225600);  // 2026-01-01 00:00:00 UTC
  EXPECT_EQ(NowSeconds(), 1767225600);
  uint32_t start = BiosTicks();
  const struct {
    int sleep;        // milliseconds asked for
    int64_t elapsed;  // the clock's milliseconds since the start
    uint32_t ticks;   // BIOS ticks since the start
  } steps[] = {
      {0, 0, 0}, {-20, 0, 0}, {220, 220, 4}, {780, 1000, 18}, {9000, 10000, 182},
  };
  for (const auto& step : steps) {
    SleepMilliseconds(step.sleep);
    EXPECT_EQ(clock.Elapsed(), step.elapsed) << step.sleep;
    EXPECT_EQ(BiosTicks() - start, step.ticks) << step.sleep;
  }
  EXPECT_EQ(NowSeconds(), 1767225610);
  ReleaseTimeSlice();
  EXPECT_EQ(clock.Elapsed(), 10001);
  AdvanceSimulatedClock(86400 * 1000 - 10001);
  time_t tomorrow = 1767225600 + 86400;
  struct tm expected;
  localtime_r(&tomorrow, &expected);
  LocalDateTime local = LocalNow();
  EXPECT_EQ(local.year, expected.tm_year + 1900);
  EXPECT_EQ(local.day, expected.tm_mday);
  EXPECT_EQ(local.hour, expected.tm_hour);
  EXPECT_EQ(local.second, 0);
}

// A clock of the test's own: every reading and pause goes to it.
int64_t customMicros = 0;
int customSleeps = 0;
int64_t CustomWall() { return 86400 * int64_t{1000000} + customMicros; }
int64_t CustomMonotonic() { return customMicros; }
void CustomSleep(int milliseconds) {
  ++customSleeps;
  customMicros += milliseconds * 1000;
}
const Clock kCustomClock = {CustomWall, CustomMonotonic, CustomSleep};

TEST(ClockTest, ACustomClockTakesEveryReadingAndPause) {
  customMicros = 0;
  customSleeps = 0;
  const Clock& previous = SetClockForTesting(kCustomClock);
  EXPECT_EQ(&ClockInUse(), &kCustomClock);
  uint32_t ticks = BiosTicks();
  SleepMilliseconds(1000);
  ReleaseTimeSlice();
  SleepMilliseconds(-1);
  EXPECT_EQ(customSleeps, 2);
  EXPECT_EQ(NowSeconds(), 86401);
  EXPECT_GE(BiosTicks() - ticks, 18u);  // 18.2 ticks, from wherever in a tick it stood
  EXPECT_LE(BiosTicks() - ticks, 19u);
  EXPECT_EQ(&SetClockForTesting(previous), &kCustomClock);
  EXPECT_EQ(&ClockInUse(), &previous);
}

TEST(ClockTest, ListenerSeesEveryPause) {
  testing::SimulatedClockScope clock;
  std::vector<int64_t> seen;
  SetSimulatedClockListener([&seen](int64_t elapsed) { seen.push_back(elapsed); });
  SleepMilliseconds(30);
  ReleaseTimeSlice();
  AdvanceSimulatedClock(100);  // time outside the program: no pause
  SleepMilliseconds(0);
  SleepMilliseconds(5);
  SetSimulatedClockListener({});
  SleepMilliseconds(5);
  EXPECT_EQ(seen, (std::vector<int64_t>{30, 31, 136}));
}

// The clock probe pauses ten seconds and prints the time that passed.
TEST(ClockTest, TheEnvironmentChoosesTheSimulatedClock) {
  testing::ProcessOptions options;
  options.env = {"SYSMIG_TEST_CLOCK=simulated"};
  testing::ProcessResult result = testing::RunProcess(CLOCK_PROBE_PATH, {}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("paused 10000\n"), std::string::npos) << result.out;

  // Started at a given time: 1996-01-01 00:00 UTC.
  options.env = {"SYSMIG_TEST_CLOCK=simulated@820454400", "TZ=UTC"};
  result = testing::RunProcess(CLOCK_PROBE_PATH, {}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "paused 10000\nyear 1996\n");
}

void WriteMarker() { ConsoleWrite("hook "); }

TEST(SystemTest, ExitProgramRunsHooksAndKeepsLowEightBits) {
  EXPECT_EXIT(
      {
        AddExitHook(WriteMarker);
        ExitProgram(-99);
      },
      ::testing::ExitedWithCode(157), "");
  EXPECT_EXIT(ExitProgram(256 + 9), ::testing::ExitedWithCode(9), "");
}

struct Exited {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw Exited{status}; }

TEST(SystemTest, ExitCanBeInterceptedForFuzzing) {
  SetExitInterceptorForTesting(ThrowExit);
  int status = -1;
  try {
    ExitProgram(157);
  } catch (const Exited& exited) {
    status = exited.status;
  }
  SetExitInterceptorForTesting(nullptr);
  EXPECT_EQ(status, 157);
}

TEST(SystemTest, FindsProgramsOnPathThenInExtraFolders) {
  TempDir dirs;
  WriteHostFile(dirs / "path/PKUNZIP", "#!/bin/sh\n");
  WriteHostFile(dirs / "extra/PKUNZIP", "#!/bin/sh\n");
  WriteHostFile(dirs / "extra/ARJ", "#!/bin/sh\n");
  WriteHostFile(dirs / "extra/LHARC", "not executable");
  for (const char* name : {"path/PKUNZIP", "extra/PKUNZIP", "extra/ARJ"}) {
    ASSERT_EQ(chmod((dirs / name).c_str(), 0755), 0);
  }
  std::string savedPath = GetEnv("PATH");
  SetEnv("PATH", (dirs / "path").c_str());
  EXPECT_EQ(FindProgram("PKUNZIP", {dirs / "extra"}), dirs / "path/PKUNZIP");
  EXPECT_EQ(FindProgram("ARJ", {dirs / "extra"}), dirs / "extra/ARJ");
  EXPECT_EQ(FindProgram("LHARC", {dirs / "extra"}), "");
  // Host names are case-sensitive: the host's own lower-case arj is another
  // program with another command line.
  WriteHostFile(dirs / "path/arj", "#!/bin/sh\n");
  ASSERT_EQ(chmod((dirs / "path/arj").c_str(), 0755), 0);
  EXPECT_EQ(FindProgram("ARJ", {dirs / "extra"}), dirs / "extra/ARJ");
  SetEnv("PATH", savedPath.c_str());
}

TEST(SystemTest, RunProgramPassesArgumentsWithoutAShell) {
  TempDir dir;
  std::string out = dir / "out.txt";
  // A name full of shell syntax arrives as one plain argument.
  int status = RunProgram("/bin/echo", {"a;touch " + (dir / "pwned"), "$(id)"}, out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadHostFile(out), "a;touch " + (dir / "pwned") + " $(id)\n");
  EXPECT_FALSE(testing::HostPathExists(dir / "pwned"));
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "echo oops >&2; exit 3"}, out), 3);
  EXPECT_EQ(ReadHostFile(out), "oops\n");
  EXPECT_EQ(RunProgram(dir / "missing", {}, out), -1);
}

// Each interrupt signal is recorded instead of ending the process, and an
// outside program running meanwhile is ended instead of waited for.
TEST(SystemTest, InterruptSignalsBecomeRequests) {
  EXPECT_EXIT(
      {
        // A race with a real outside program: on the host's clock.
        SetClockForTesting(HostClock());
        CatchInterruptSignals();
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
          ClearInterruptForTesting();
          raise(signalNumber);
          if (PendingInterrupt() != signalNumber) ExitProgram(10);
          raise(SIGINT);  // the first one caught is kept
          if (PendingInterrupt() != signalNumber) ExitProgram(11);
        }
        ClearInterruptForTesting();
        // A child that would run for a minute; the parent is interrupted
        // from a helper process after a moment.
        pid_t parent = getpid();
        if (fork() == 0) {
          SleepMilliseconds(200);
          kill(parent, SIGTERM);
          _exit(0);
        }
        int64_t start = NowSeconds();
        int result = RunProgram("/bin/sleep", {"60"}, "/dev/null");
        if (result != -1 || NowSeconds() - start > 10) ExitProgram(12);
        if (KeyWaiting() && ReadKey() != kKeyInterrupted) ExitProgram(13);
        ExitProgram(PendingInterrupt() == SIGTERM ? 0 : 14);
      },
      ::testing::ExitedWithCode(0), "");
}

// Returns true when no process of that id runs any more (a zombie left to
// init counts as ended).
bool Ended(const std::string& pid) { return platform::testing::ProcessEnded(std::stol(pid)); }

// The bounds: time (the whole process group ends), file size, environment,
// and no inherited descriptors; the output file is made anew, never
// through a link.
TEST(SystemTest, BoundedProgramsStayInTheirBounds) {
  TempDir dir;
  const std::string out = dir / "out";
  ProgramBounds bounds;
  bounds.timeoutMilliseconds = 300;
  // A grandchild in the background and the child itself, both asleep.
  const std::string script =
      "sleep 600 & echo $! > '" + (dir / "pids") + "'; echo $$ >> '" + (dir / "pids") + "'; wait";
  EXPECT_EQ(RunBoundedProgram("/bin/sh", {"-c", script}, out, bounds), kProgramTimedOut);
  // What the script started before its time was up has ended with it.
  const std::string pids = ReadHostFile(dir / "pids");
  for (std::size_t at = 0, end; (end = pids.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_TRUE(Ended(pids.substr(at, end - at)));
  }

  bounds = ProgramBounds();
  bounds.maxFileBytes = 65536;
  bounds.environment = {"TMPDIR=" + dir.path(), "SYSMIG_BOUND=yes"};
  const int open = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(open, 0);
  const std::string probe = "head -c 1000000 /dev/zero > '" + (dir / "big") +
                            "'; echo \"$TMPDIR $SYSMIG_BOUND\"; ls /proc/self/fd/" +
                            std::to_string(open) + " 2>/dev/null || echo closed";
  EXPECT_EQ(RunBoundedProgram("/bin/sh", {"-c", probe}, out, bounds), 0);
  close(open);
  EXPECT_EQ(std::filesystem::file_size(dir / "big"), 65536u);
  // After the shell's own word on the limit.
  const std::string said = ReadHostFile(out);
  EXPECT_EQ(said.substr(said.find('\n') + 1), dir.path() + " yes\nclosed\n") << said;

  // The output path is a link someone planted: it is replaced, the file it
  // points to stays.
  WriteHostFile(dir / "victim", "victim");
  std::filesystem::remove(out);
  std::filesystem::create_symlink(dir / "victim", out);
  EXPECT_EQ(RunBoundedProgram("/bin/echo", {"output"}, out, ProgramBounds()), 0);
  EXPECT_EQ(ReadHostFile(dir / "victim"), "victim");
  EXPECT_EQ(ReadHostFile(out), "output\n");
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  EXPECT_EQ(std::filesystem::status(out).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(RunBoundedProgram(dir / "missing", {}, out, ProgramBounds()), -1);
}

// A fatal signal ends the running program's group with this process.
TEST(SystemTest, FatalSignalEndsTheRunningProgram) {
  TempDir dir;
  const std::string pid = dir / "pid";
  EXPECT_EXIT(
      {
        AddExitHook([] {});  // installs the fatal-signal handlers
        RunProgram("/bin/sh", {"-c", "echo $$ > '" + pid + "'; kill -TERM $PPID; sleep 600"},
                   "/dev/null");
        ExitProgram(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  const std::string child = ReadHostFile(pid);
  ASSERT_FALSE(child.empty());
  EXPECT_TRUE(Ended(child.substr(0, child.size() - 1)));
}

}  // namespace
}  // namespace platform
