// Helpers for tests: temporary folders and running the real programs.
// Linked into test executables only (target platform_test_support).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform::testing {

// A fresh temporary host directory, removed with everything in it when the
// object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Returns the host path of the directory (no trailing slash).
  const std::string& path() const { return path_; }
  // Returns path() + "/" + relative.
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes bytes to a host file, making its parent directories.
void WriteHostFile(const std::string& hostPath, const std::string& bytes);

// Returns the bytes of a host file ("" when missing).
std::string ReadHostFile(const std::string& hostPath);

// Returns true when a host file or directory exists.
bool HostPathExists(const std::string& hostPath);

// The outcome of a finished child process.
struct ProcessResult {
  int status = -1;       // exit status, or 128 + signal number
  std::string out;       // standard output
  std::string err;       // error output
};

// How to run a child process.
struct ProcessOptions {
  std::string workingDirectory;   // "" = the test's own
  std::string input;              // fed to standard input, then end of input
  std::vector<std::string> env;   // "NAME=value" entries set (or "NAME" to unset)
  bool cleanEnvironment = true;   // drop SYSMIG_*, INIT, PCB* and COMSPEC first
  int timeoutSeconds = 60;        // killed after this long
};

// Runs program with args (through no shell), standard output and error
// captured, and waits for it. SYSMIG_TEST_CLOCK=simulated is set, so the
// program's pauses take no time.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Runs program inside a pseudo-terminal of 80x25: keys are written to the
// terminal after delayMilliseconds, and the whole terminal output is
// returned in out.
ProcessResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const std::string& keys,
                            int delayMilliseconds = 300);

// Runs program inside a pseudo-terminal of 80x25 as RunInTerminal does, but
// waits for the program: once its terminal output holds cue, keys are
// written to the terminal (a Ctrl-C there interrupts it as a typed one does)
// and then signalNumber is sent to it when not 0.
ProcessResult RunInTerminalOnCue(const std::string& program, const std::vector<std::string>& args,
                                 const ProcessOptions& options, const std::string& cue,
                                 const std::string& keys, int signalNumber = 0);

// The simulated clock for the lifetime of the object, started at the next
// whole second of the clock in use (or at wallSeconds since 1970), so that
// the test sees exactly the pauses of the code under test; the clock used
// before comes back afterwards.
class SimulatedClockScope {
 public:
  SimulatedClockScope() : SimulatedClockScope(NowSeconds() + 1) {}
  explicit SimulatedClockScope(int64_t wallSeconds) : previous_(ClockInUse()) {
    UseSimulatedClock(wallSeconds);
  }
  ~SimulatedClockScope() {
    SetSimulatedClockListener({});
    SetClockForTesting(previous_);
  }
  SimulatedClockScope(const SimulatedClockScope&) = delete;
  SimulatedClockScope& operator=(const SimulatedClockScope&) = delete;
  // Returns the milliseconds the program has paused since the scope began.
  int64_t Elapsed() const { return SimulatedMilliseconds(); }

 private:
  const Clock& previous_;
};

}  // namespace platform::testing
