// Environment, clock, signals, program end and outside programs.
#pragma once

#include <cstdint>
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

// Returns the local date and time now.
LocalDateTime LocalNow();

// Returns the clock in whole seconds (a wall clock, for WaitSeconds).
int64_t NowSeconds();

// Returns a tick count of 18.2 ticks per second from a monotonic clock
// (the BIOS tick count's rate); it starts near 0 at program start.
uint32_t BiosTicks();

// Gives the processor away for a moment (the time-slice release of waiting
// loops): sleeps about one millisecond.
void ReleaseTimeSlice();

// Sleeps for the given number of milliseconds.
void SleepMilliseconds(int milliseconds);

// Makes Ctrl-C and Ctrl-Break (SIGINT, SIGQUIT) harmless from now on.
void IgnoreBreakSignals();

// Puts back the signal dispositions found before IgnoreBreakSignals.
void RestoreBreakSignals();

// Interrupt signals (SIGINT, SIGTERM, SIGHUP) become requests from now on
// instead of ending the process: the handler only records the first signal
// (async-signal-safe), and blocking waits (keys, outside programs) return
// early. The program looks at PendingInterrupt and ends its own clean way.
void CatchInterruptSignals();

// Returns the interrupt signal caught since CatchInterruptSignals (SIGINT,
// SIGTERM or SIGHUP), or 0 when none was.
int PendingInterrupt();

// Tests only: forgets a caught interrupt.
void ClearInterruptForTesting();

// Registers a hook run at program end (ExitProgram, normal exit, a fatal
// signal); hooks run in reverse order of registration.
void AddExitHook(void (*hook)());

// Ends the program with an exit status (DOS keeps its low 8 bits): flushes
// the console, runs the exit hooks and restores the terminal.
[[noreturn]] void ExitProgram(int status);

// Tests and fuzzers only: makes ExitProgram call handler (which must not
// return, e.g. it throws) instead of ending the process; nullptr restores.
void SetExitInterceptorForTesting(void (*handler)(int status));

// Returns the directory holding the running executable (host path), or "".
std::string ExecutableDirectory();

// Makes a new folder of this run's own under the host's temporary folder
// (TMPDIR, else /tmp), readable by this user only. Returns its host path, or
// "" when it could not be made.
std::string MakePrivateFolder();

// Removes a folder made by MakePrivateFolder with every entry directly in it
// (links are removed, never followed; subfolders only when empty).
void RemovePrivateFolder(const std::string& hostPath);

// Finds an outside program by its exact name: first on PATH, then in each of
// the extra host directories. Returns its host path, or "" when not found.
std::string FindProgram(const char* name, const std::vector<std::string>& extraDirs);

// Runs a program (host path) with an argument vector, never through a shell,
// with standard output (and error output) redirected into the host file
// stdoutHostPath (created or truncated), and waits for it. Returns its exit
// status, or -1 when it could not be started. When an interrupt signal is
// caught meanwhile (see CatchInterruptSignals) the program is ended and -1
// returned.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdoutHostPath);

}  // namespace platform
