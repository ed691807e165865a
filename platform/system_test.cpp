// Tests of the environment, clock, exit hooks and outside programs.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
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

// Returns true when no process of that id runs any more (a zombie left to
// init counts as ended).
bool Ended(const std::string& pid) {
  const std::string state = ReadHostFile("/proc/" + pid + "/stat");
  return state.empty() || state.find(") Z") != std::string::npos;
}

// The bounds: time (the whole process group ends), file size, environment,
// and no inherited descriptors; the output file is made anew, never
// through a link.
TEST(SystemTest, BoundedProgramsStayInTheirBounds) {
  TempDir dir;
  const std::string out = dir / "out";
  ProgramBounds bounds;
  bounds.timeoutMilliseconds = 1000;
  // A grandchild in the background and the child itself, both asleep.
  const std::string script = "sleep 600 & echo $! > '" + (dir / "pids") + "'; echo $$ >> '" +
                             (dir / "pids") + "'; wait";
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
