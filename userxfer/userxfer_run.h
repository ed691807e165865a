// The user converter's run from start to exit.
#pragma once

#include <string>

#include "userxfer/output_file.h"
#include "userxfer/report.h"
#include "userxfer/user_record.h"
#include "userxfer/user_settings.h"
#include "userxfer/users_inf.h"

// Everything one run of the converter works with, passed by reference from
// the run function down: settings, how each user is converted, the security
// level counts, the three output files and what the run met on the way.
struct UserxferRun {
  UserConversionSettings settings;
  UserConversion conversion;
  SecurityCounts securityCounts{};
  OutputFile users;       // USERS records not yet written; handle 0: not open
  std::string usersPath;  // for the message of a failed write
  InfFile inf;
  std::string infPath;
  bool infIncomplete = false;  // USERS.INF was created but not written completely
  Report report;
  bool converting = false;     // inside the user loop
  int converted = 0;           // users whose records were made
  int dateWarnings = 0;        // expiration dates that were not dates
};

// Converts the users as the arguments ask, with run as the run's state.
// Returns the exit code: 0 done; 6 aborted at the overwrite question or by
// Ctrl-C (SIGINT); 9 USERS not written, USERS.INF not written completely or
// users left unconverted; 128 + the signal for SIGTERM and SIGHUP. The VBBS
// data library ends the program itself on a failure; the program's exit
// hooks then write what the outputs hold (FlushRunOutputs).
int ConvertUsers(UserxferRun& run, int argc, char** argv);

// Writes what the output files of run still hold (whole records only) and
// the report. What the program's end does when the run did not get there.
void FlushRunOutputs(UserxferRun& run);

// Runs USERXFER with its command-line arguments and ends the program with its
// exit code (see ConvertUsers).
[[noreturn]] void RunUserxfer(int argc, char** argv);
