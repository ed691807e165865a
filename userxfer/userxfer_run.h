// The user converter's run from start to exit.
#pragma once

#include "userxfer/run_state.h"

namespace userxfer {

// Converts the users as the arguments ask (or answers --help, --version,
// the usage requests and --dry-run), with run as the run's state. Returns
// the exit code: 0 done; 1 usage shown for /? and the like; 6 aborted at
// the overwrite question or by Ctrl-C (SIGINT); 9 USERS not written,
// USERS.INF not written completely or users left unconverted; 128 + the
// signal for SIGTERM and SIGHUP. The VBBS data library ends the program
// itself on a failure; the program's exit hooks then write what the outputs
// hold (FlushRunOutputs).
int ConvertUsers(UserxferRun& run, int argc, char** argv);

// Writes what the output files of run still hold (whole records only) and
// the report. What the program's end does when the run did not get there.
void FlushRunOutputs(UserxferRun& run);

// Returns the summary of a real run that ended with exitCode, for the error
// output: users converted, the output files, the report and the warnings.
std::string FormatSummary(const UserxferRun& run, int exitCode);

// Runs USERXFER with its command-line arguments, writes the summary on the
// error output (unless --quiet or no conversion was run) and ends the
// program with its exit code (see ConvertUsers).
[[noreturn]] void RunUserxfer(int argc, char** argv);

}  // namespace userxfer
