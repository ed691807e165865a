// Helpers for tests: temporary folders and running the real programs.
// Linked into test executables only (target platform_test_support).
#pragma once

#include <cstdint>
#include <map>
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

// Returns true when hostPath itself is a symbolic link (dangling or not).
bool IsHostLink(const std::string& hostPath);

// Returns true when the process pid has ended (gone, or a zombie waiting to
// be reaped). A process sent SIGKILL may take a moment to end on a loaded
// machine, so this looks again for up to about five seconds.
bool ProcessEnded(long pid);

// Returns every entry below the host folder root, by its path relative to
// root: "folder", "link", or "file:" and the file's bytes. Two listings are
// equal when nothing below root was made, removed or changed.
std::map<std::string, std::string> FolderTree(const std::string& root);

// The outcome of a finished child process.
struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // error output
};

// How to run a child process.
struct ProcessOptions {
  std::string workingDirectory;  // "" = the test's own
  std::string input;             // fed to standard input, then end of input
  std::vector<std::string> env;  // "NAME=value" entries set (or "NAME" to unset)
  bool cleanEnvironment = true;  // drop SYSMIG_*, INIT, PCB* and COMSPEC first
  int timeoutSeconds = 60;       // killed after this long
};

// Runs program with args (through no shell), standard output and error
// captured, and waits for it. SYSMIG_TEST_CLOCK=simulated is set, so the
// program's pauses take no time.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Runs program as RunProcess does, but its standard output is a pipe that
// this process closes once the output read so far holds cue (before the
// program starts when cue is empty): every later write of the program to
// it meets a pipe without a reader. out holds what was read before; the
// input is cut to the 16 KB written before the program starts.
ProcessResult RunIntoPipeClosedOnCue(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const ProcessOptions& options, const std::string& cue);

// A text screen that plays terminal output as a terminal shows it: text
// (a UTF-8 sequence takes one cell), CR, LF, BS, scrolling at the bottom,
// line wrap at the right edge, cursor placement (ESC [ r ; c H), clearing
// (ESC [ 2 J) and the position query (ESC [ 6 n); other control sequences
// change nothing.
class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);
  // Plays bytes; returns the answers a terminal sends back (to position
  // queries) in the order asked.
  std::string Play(const std::string& bytes);
  // Returns the text of row (counted from 0), trailing blanks removed.
  std::string Row(int row) const;
  // Returns every row, top to bottom.
  std::vector<std::string> Rows() const;
  // Returns every row as it stood when the screen was last cleared (none
  // before the first clear).
  const std::vector<std::string>& RowsBeforeLastClear() const { return beforeClear_; }
  int rows() const { return rows_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  void Put(const std::string& cell);
  void LineFeed();
  int rows_, columns_;
  int row_ = 0, column_ = 0;
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::string> beforeClear_;
  std::string sequence_;  // an escape sequence or UTF-8 character in progress
};

// The pseudo-terminal of RunInTerminal.
struct TerminalOptions {
  int rows = 25;
  int columns = 80;
  bool answersPosition = true;  // answer position queries as a terminal does
};

// Runs program inside a pseudo-terminal of 80x25: keys are written to the
// terminal after delayMilliseconds, and the whole terminal output is
// returned in out.
ProcessResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const std::string& keys,
                            int delayMilliseconds = 300);

// The same in a terminal of the given size; *screen (when given) is the
// screen as the output left it.
ProcessResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const TerminalOptions& terminal,
                            const std::string& keys, TerminalScreen* screen = nullptr,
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
