// The databases a run would convert, as the filters and the limit let them
// through, worked out before the conversion (for the output check).
#pragma once

#include <vector>

#include "areaxfer/converter_settings.h"
#include "areaxfer/dos_names.h"
#include "vbbsdata/vbbs_records.h"

namespace areaxfer {

// Returns true when the /DIR= filter lets the database name (8 characters
// at most) through.
bool PassesNameFilter(const ConverterSettings& settings, const char* name);

// A database of DATABASE.CFG that a run would convert: a file database,
// not on CD-ROM while SkipCDs is on, within the limit, let through by
// /DIR= and /DRIVE=.
struct QualifyingDatabase {
  VBBSDbConfig config{};                      // its configuration entry
  char name[9] = {};                          // its name, trailing blanks cut
  char downloadPath[kDownloadPathSize] = {};  // its download path
};

// Returns the databases of the VBBS configuration a run with settings
// would convert, in order, reading DATABASE.CFG and DBGROUP.CFG once round
// (the VBBS library ends the program on their failures, as the conversion
// would); *limitReached (when given) tells whether the limit left
// databases out.
std::vector<QualifyingDatabase> QualifyingDatabases(const ConverterSettings& settings,
                                                    bool* limitReached = nullptr);

// A database the conversion would convert, with its DIR file.
struct PlannedDatabase {
  char name[9] = {};                                       // the database name
  char filePath[sizeof(VBBSDbConfig::filePath) + 1] = {};  // its download folder field
  char dirPath[kDirPathSize] = {};                         // its DIR file, "" when none is written
};

// Returns QualifyingDatabases with the DIR file of each: "" for a name that
// gives no plain DOS file name or one an earlier database took.
std::vector<PlannedDatabase> PlannedDatabases(const ConverterSettings& settings);

}  // namespace areaxfer
