// Tests of the environment, clock, exit hooks and outside programs.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

TEST(SystemTest, EnvironmentAndClock) {
  EXPECT_EQ(SetEnv("SYSMIG_SYSTEM_TEST", "C:\\PCB\\PCBOARD.DAT"), 0);
  EXPECT_STREQ(GetEnv("SYSMIG_SYSTEM_TEST"), "C:\\PCB\\PCBOARD.DAT");
  EXPECT_EQ(GetEnv("SYSMIG_NOT_SET_ANYWHERE"), nullptr);
  LocalDateTime now = LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  uint32_t before = BiosTicks();
  SleepMilliseconds(220);  // four ticks of 55 ms
  uint32_t after = BiosTicks();
  EXPECT_GE(after - before, 3u);
  EXPECT_LE(after - before, 8u);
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

}  // namespace
}  // namespace platform
