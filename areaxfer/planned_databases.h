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

// A database the conversion would convert, as the filters and the limit
// let it through.
struct PlannedDatabase {
  char name[9] = {};                                       // the database name
  char filePath[sizeof(VBBSDbConfig::filePath) + 1] = {};  // its download folder field
  char dirPath[kDirPathSize] = {};                         // its DIR file, "" when none is written
};

// Returns the databases of the VBBS configuration a run with settings
// would convert, in order, reading DATABASE.CFG and DBGROUP.CFG once round
// (the VBBS library ends the program on their failures, as the conversion
// would).
std::vector<PlannedDatabase> PlannedDatabases(const ConverterSettings& settings);

}  // namespace areaxfer
