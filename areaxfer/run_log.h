// The log a run writes with --log FILE: a header line, then one line of four
// tab-separated columns (database, file name, size, what) for each listed
// file, each database left out and each line of the error output, for a
// spreadsheet to open.
#pragma once

#include <string_view>

#include "platform/block_writer.h"

namespace areaxfer {

// The open log and the lines not yet written.
struct RunLog : platform::BlockWriter {
  RunLog() { handle = -1; }  // -1: no log
  bool failed = false;       // a write to it failed: nothing more is written
};

// Creates the log at the DOS path (never through a symbolic link found
// there) and writes its header line. Returns false, with no log open, when
// it cannot be created.
bool OpenRunLog(RunLog& log, const char* path);

// Adds one line of the four columns; tabs, line ends and other control
// characters in them become blanks. Does nothing when no log is open.
void LogLine(RunLog& log, std::string_view database, std::string_view file, std::string_view size,
             std::string_view what);

// Writes what the log holds and closes it. Returns false when a write or
// the close failed, true also when no log is open.
bool CloseRunLog(RunLog& log);

}  // namespace areaxfer
