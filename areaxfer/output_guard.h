// Outputs never name an input: the files AREAXFER is to write, compared
// with every file it reads before anything is written.
#pragma once

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/run_state.h"

namespace areaxfer {

// Compares the run's outputs (the DIR files of the databases it would
// convert, the directory list and download path list it updates) with the
// files it reads (the settings file, PCBOARD.DAT and the conference files,
// the VBBS system and database files, and with UseDIZ the listed
// archives). Returns an end with exit code 0 to go on, or 5 after a message
// naming both files. Sets the VBBS library up for run.settings.MainVBBSDir.
RunEnd CheckOutputsAgainstInputs(AreaxferRun& run);

}  // namespace areaxfer
