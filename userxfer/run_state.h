// The state of one run of the user converter, in one record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/block_writer.h"
#include "platform/undo_journal.h"
#include "userxfer/changed_values.h"
#include "userxfer/report.h"
#include "userxfer/user_record.h"
#include "userxfer/user_settings.h"
#include "userxfer/users_inf.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

// Everything one run of the converter works with, passed by reference from
// the run function down: options and settings, how each user is converted,
// the security level counts, the three output files and what the run met on
// the way (for the messages and the summary).
struct UserxferRun {
  RunOptions options;
  UserConversionSettings settings;
  std::optional<KeepVBBSFilesOpen> keepOpen;  // the VBBS user file kept open for the run
  UserConversion conversion;
  bool formatNotValid = false;  // dates were asked for, but the format is not valid
  SecurityCounts securityCounts{};
  platform::BlockWriter users;   // USERS records not yet written; handle 0: not open
  std::string usersPath;         // for the message of a failed write; "" until USERS is created
  int usersLock = 0;             // an existing USERS, held locked until it is replaced; 0: none
  bool usersIncomplete = false;  // a USERS write failed
  InfFile inf;
  std::string infPath;
  bool infCreated = false;
  bool infIncomplete = false;  // USERS.INF was created but not written completely
  Report report;
  bool reportOpened = false;
  bool converting = false;  // inside the user loop
  int converted = 0;        // users whose records were made
  int dateWarnings = 0;     // expiration dates that were not dates
  int usersLeft = 0;        // users not converted (see UserToConvert; -1: past 32767)
  std::vector<std::string> settingsWarnings;  // lines of SYSMIG.INI read otherwise than they look
  ChangeCounts changes{};                     // values the conversion changed, per kind
  NamesSeen names;                            // the names written so far
  std::string conferenceNote;  // PCBOARD.DAT has more conferences than the run's: "" when not
  platform::UndoJournal undo;  // a real run's journal (not with --no-undo)
};

}  // namespace userxfer
