// The DIR file writer under the conversion: whole lines into a 64 KB
// block, and each DIR file kept open and locked until the run ends.
#pragma once

#include <cstddef>

#include "areaxfer/run_state.h"

namespace areaxfer {

// Makes room for n more bytes in the block; returns where they go (the
// caller adds them to dir.used).
char* DirReserve(DirWriter& dir, std::size_t n);

// Writes what is in the block and puts the DIR file by: it stays open and
// locked to the run's end. Returns false when any write failed.
bool DirClose(DirWriter& dir);

// Creates the DIR file at dirPath, held exclusively, after the run's
// journal noted it; a DIR file another run holds is neither moved into the
// journal nor replaced. Returns the handle, or -1 (LastDosError says why).
int CreateDirFile(AreaxferRun& run, const char* dirPath);

// Writes the lines buffered for the DIR file being written (whole listed
// files only) and closes it and every DIR file held; for the end of a run.
// Returns false when a write or the close failed, true also when none is
// open.
bool FinishDirFile(DirWriter& dir);

}  // namespace areaxfer
