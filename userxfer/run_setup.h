// The start of a run that the conversion and its dry run share.
#pragma once

#include <string>
#include <vector>

#include "userxfer/run_state.h"

namespace userxfer {

// Returns the message of a highest conference that USERS.INF cannot hold,
// or "" when it can.
std::string HighestConferenceError(const UserConversionSettings& settings);

// Sets the VBBS library up to read the users of settings.MainVBBSDir (it
// ends the program when the system paths cannot be read) and works out the
// run's derived values: the USERS.INF path, the expired level, and the
// Extra field and layout of the expiration dates (formatNotValid when dates
// were asked for with a format that is not valid). Returns the Extra field
// number that was asked for.
int PrepareConversion(UserxferRun& run);

// Returns the values the conversion of user n changes (record as read,
// pcbRecord as converted; see FindChangedValues and FindDuplicateName) and
// counts them into run.changes.
std::vector<ChangedValue> UserChanges(UserxferRun& run, int n, const VBBSUserRecord& record,
                                      const PcbUserRecord& pcbRecord, bool dateNotADate);

// Returns a line for the error output (without "userxfer: " and line end)
// when a PCBOARD.DAT is found, in the working folder or where the PCBDAT
// setting of [AREAXFER] (or [COMMON]) names it, whose line 108 configures
// more conferences than settings.HighestConference; else "".
std::string HighestConferenceNote(const UserConversionSettings& settings);

// Returns the message that stops the run before it writes anything when an
// output (USERS, USERS.INF, the report) is a file the run reads (the
// settings file, the VBBS system files, the user file), naming both; ""
// when none is.
std::string OutputClashError(const UserxferRun& run);

}  // namespace userxfer
