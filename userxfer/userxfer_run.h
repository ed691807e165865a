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
// level counts and the three output files.
struct UserxferRun {
  UserConversionSettings settings;
  UserConversion conversion;
  SecurityCounts securityCounts{};
  OutputFile users;       // USERS records not yet written; handle 0: not open
  std::string usersPath;  // for the message of a failed write
  InfFile inf;
  Report report;
};

// Converts the users as the arguments ask, with run as the run's state.
// Returns the exit code: 0 done, 6 aborted at the overwrite question, 9
// USERS not written. The VBBS data library ends the program itself on a
// failure (after CloseRunOutputs, through the program's exit hooks).
int ConvertUsers(UserxferRun& run, int argc, char** argv);

// Writes what the output files of run still hold (whole records only) and
// the report. What the program's end does when the run did not get there.
void FlushRunOutputs(UserxferRun& run);

// Runs USERXFER with its command-line arguments and ends the program with its
// exit code (see ConvertUsers).
[[noreturn]] void RunUserxfer(int argc, char** argv);
