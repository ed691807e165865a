// Environment, clock, signals, program end and outside programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Returns the value of an environment variable, or nullptr when unset.
const char* GetEnv(const char* name);

// Sets an environment variable for the rest of the run. Returns 0 or -1.
int SetEnv(const char* name, const char* value);

// Local date and time.
struct LocalDateTime {
  int year;     // e.g. 2026
  int month;    // 1-12
  int day;      // 1-31
  int hour;     // 0-23
  int minute;   // 0-59
  int second;   // 0-59
  int weekday;  // 0 = Sunday
};

// Returns the local date and time now (by the clock in use).
LocalDateTime LocalNow();

// Returns the clock in whole seconds (a wall clock, for WaitSeconds).
int64_t NowSeconds();

// Returns a tick count of 18.2 ticks per second from a monotonic clock
// (the BIOS tick count's rate); it starts near 0 at program start.
uint32_t BiosTicks();

// Gives the processor away for a moment (the time-slice release of waiting
// loops): sleeps about one millisecond.
void ReleaseTimeSlice();

// Sleeps for the given number of milliseconds (nothing for 0 or less).
void SleepMilliseconds(int milliseconds);

// The clock seam. The four functions above read the clock and pause through
// one table, the host's clocks by default. Tests put the simulated clock in
// its place, so that a wait takes no time and what a test checks never
// depends on the machine's speed; the pauses themselves stay in the programs.
// A process whose environment holds SYSMIG_TEST_CLOCK=simulated starts on the
// simulated clock (read at the first clock call) at the host's time, one with
// SYSMIG_TEST_CLOCK=simulated@S at S seconds since 1970; the test runner sets
// it for every test and for the programs the tests run. Waits on the world outside
// the program (an outside program's run, input) must not be bounded by this
// clock: on the simulated clock it moves only while the program pauses.
struct Clock {
  int64_t (*wallMicroseconds)();                // since 1970, UTC
  int64_t (*monotonicMicroseconds)();           // never goes back; any origin
  void (*sleepMilliseconds)(int milliseconds);  // a pause; called with > 0 only
};

// Returns the host's clock.
const Clock& HostClock();

// Returns the clock in use.
const Clock& ClockInUse();

// Tests only: makes clock the clock in use. Returns the clock used before.
const Clock& SetClockForTesting(const Clock& clock);

// Tests only: makes the simulated clock the clock in use, showing the wall
// time wallSeconds (seconds since 1970) from now on; its monotonic count goes
// on from the clock used before. The simulated clock stands still except
// while the program pauses, and then moves on by exactly the pause.
void UseSimulatedClock(int64_t wallSeconds);

// Returns the milliseconds the simulated clock has moved on since it was
// last started by UseSimulatedClock (or by SYSMIG_TEST_CLOCK).
int64_t SimulatedMilliseconds();

// Tests only: moves the simulated clock on by milliseconds, as if that much
// time passed outside the program.
void AdvanceSimulatedClock(int64_t milliseconds);

// Tests only: runs listener after every pause on the simulated clock, with
// SimulatedMilliseconds(); an empty function removes it. The listener
// stands for the world outside changing while the program waits.
void SetSimulatedClockListener(std::function<void(int64_t elapsedMilliseconds)> listener);

// Makes Ctrl-C and Ctrl-Break (SIGINT, SIGQUIT) harmless from now on.
void IgnoreBreakSignals();

// Puts back the signal dispositions found before IgnoreBreakSignals.
void RestoreBreakSignals();

// Interrupt signals become requests from now on instead of ending the
// process: SIGINT, SIGTERM, SIGHUP, and every other signal whose default
// ends a program without a core dump (SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, and SIGXFSZ unless it is ignored). The
// handler only records the first signal (async-signal-safe), and blocking
// waits (keys, outside programs) return early; with SIGPIPE caught, a write
// to a closed standard output fails instead of ending the program. The
// program looks at PendingInterrupt and ends its own clean way.
void CatchInterruptSignals();

// Returns the interrupt signal caught since CatchInterruptSignals, or 0 when
// none was.
int PendingInterrupt();

// Returns the name of an interrupt signal ("SIGTERM"), or "a signal".
const char* SignalName(int signalNumber);

// Tests only: forgets a caught interrupt.
void ClearInterruptForTesting();

// Registers a hook run at program end (ExitProgram, normal exit, a fatal
// signal); hooks run in reverse order of registration.
void AddExitHook(void (*hook)());

// The console's share of program end and of starting an outside program.
// The console (platform/console.cpp) hands it over before main, so that the
// code here reaches the console without including it; while no console is
// linked in there is nothing to flush or restore and the entries stay null.
struct ConsoleSeam {
  void (*flush)();              // writes pending console output
  void (*restore)();            // puts the terminal back
  void (*restoreFromSignal)();  // the same, async-signal-safe, without flushing
};

// Makes seam the console's share used by program end, the fatal-signal
// handler and the start of outside programs (the console calls it once).
void SetConsoleSeam(const ConsoleSeam& seam);

// Ends the program with an exit status (DOS keeps its low 8 bits): flushes
// the console, runs the exit hooks and restores the terminal.
[[noreturn]] void ExitProgram(int status);

// Tests and fuzzers only: makes ExitProgram call handler (which must not
// return, e.g. it throws) instead of ending the process; nullptr restores.
void SetExitInterceptorForTesting(void (*handler)(int status));

// Returns the directory holding the running executable (host path), or "".
std::string ExecutableDirectory();

// Finds an outside program by its exact name: first on PATH, then in each of
// the extra host directories. Returns its host path, or "" when not found.
std::string FindProgram(const char* name, const std::vector<std::string>& extraDirs);

// Runs a program (host path) with an argument vector, never through a shell,
// in a process group of its own, with standard output (and error output)
// redirected into the host file stdoutHostPath (created or truncated), and
// waits for it. Returns its exit status, or -1 when it could not be started.
// When an interrupt signal is caught meanwhile (see CatchInterruptSignals)
// the program's process group is ended and -1 returned.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdoutHostPath);

// The bounds of an outside program run by RunBoundedProgram.
struct ProgramBounds {
  int64_t maxFileBytes = 0;              // largest file it may write (0: no bound)
  int timeoutMilliseconds = 0;           // longest it may run (0: no bound)
  std::vector<std::string> environment;  // "NAME=value" entries set for it
};

// Returned by RunBoundedProgram when the program ran out of time.
constexpr int kProgramTimedOut = -2;

// Runs a program as RunProgram does, within bounds: every file it (or a
// program it starts) writes is cut at maxFileBytes (the writer gets SIGXFSZ),
// its process group is ended once the time is up, and stdoutHostPath is
// made anew with mode 0600, never through a link. No descriptor of this
// process but the standard ones reaches it. Returns its exit status, -1 when
// it could not be started or an interrupt came (group ended), or
// kProgramTimedOut (group ended).
int RunBoundedProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdoutHostPath, const ProgramBounds& bounds);

}  // namespace platform
