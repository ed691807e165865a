// The conversion of the VBBS file databases into PCBoard DIR files (the
// lines they hold: areaxfer/dir_line.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/description.h"
#include "areaxfer/dir_line.h"
#include "areaxfer/dir_writer.h"
#include "areaxfer/dos_names.h"
#include "areaxfer/fixed_field.h"
#include "areaxfer/planned_databases.h"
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

}  // namespace areaxfer
