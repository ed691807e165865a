// The conversion of the VBBS file databases into PCBoard DIR files (the
// lines they hold: areaxfer/dir_line.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/description.h"
#include "areaxfer/dir_line.h"
#include "areaxfer/dos_names.h"
#include "areaxfer/fixed_field.h"
#include "areaxfer/run_state.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

// Converts every qualifying file database of run.settings into a DIR file
// (run step 11), reading FILE_ID.DIZ texts and long descriptions into
// run.loadBuffer. Returns an end with exit code 0 when all databases were
// done and written; else the early end: 3 after ESC or Ctrl-C (SIGINT),
// 143 or 129 after SIGTERM or SIGHUP, 9 at the database limit, 5 at once
// when the directory list or download path list could not be written, and 5
// after the last database when a DIR file could not be created (name not a
// plain DOS file name, used already in this run, locked by another program)
// or written completely, or a directory list record was refused. The DIR
// file being written when the run stops keeps every file listed so far.
RunEnd ConvertFileDatabases(AreaxferRun& run);

// Writes the lines buffered for the DIR file being written (whole listed
// files only) and closes it; for an end in the middle of a database. Returns
// false when a write or the close failed, true also when none is open.
bool FinishDirFile(DirWriter& dir);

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
