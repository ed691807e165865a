// The file-area converter's run from start to exit.
#pragma once

namespace areaxfer {

struct AreaxferRun;

// Runs AREAXFER with its command-line arguments. Returns the exit code of a
// complete run (0); every other end leaves the program from here with its
// own exit code (the VBBS data and PCBoard libraries end it themselves on
// their fatal errors).
int RunAreaxfer(int argc, char** argv);

// Keeps what a run that ends converted and removes what it made: writes the
// lines buffered for the DIR file being written (every file listed so far)
// and closes it, and removes the scratch directory when the run set it up
// (RemoveScratchDirectory removes it only when the run made it) and a dry
// run's private scratch folder. Called at
// every end of a run, by an exit hook when the VBBS data library or the
// PCBoard layer ends the program.
void FinishRun(AreaxferRun& run);

}  // namespace areaxfer
