// The --log file.
#include "areaxfer/run_log.h"

#include <string>

#include "platform/dos_file.h"

namespace areaxfer {

namespace {

const char kHeader[] = "Database\tFile\tSize\tDescription from, or what happened\n";

// Returns text as one column: no tab, line end or other control character.
std::string Column(std::string_view text) {
  std::string column(text);
  for (char& c : column) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return column;
}

// Writes the block; after a failed write the log takes nothing more.
void Flush(RunLog& log) {
  const std::size_t waiting = log.used;
  if (!log.failed && platform::FlushBlock(log) != waiting) log.failed = true;
  if (log.failed) platform::DiscardBlock(log);
}

// Adds text to the block, writing the block first when it is full.
void Append(RunLog& log, const std::string& text) {
  if (!platform::BlockFits(log, text.size())) Flush(log);
  if (log.failed || !platform::BlockFits(log, text.size())) return;
  platform::AppendToBlock(log, text.data(), text.size());
}

}  // namespace

bool OpenRunLog(RunLog& log, const char* path) {
  log.handle = platform::FileCreate(path);
  if (log.handle < 0) {
    log.handle = -1;
    return false;
  }
  log.used = 0;
  log.written = 0;
  log.failed = false;
  Append(log, kHeader);
  return true;
}

void LogLine(RunLog& log, std::string_view database, std::string_view file, std::string_view size,
             std::string_view what) {
  if (log.handle < 0) return;
  Append(log,
         Column(database) + "\t" + Column(file) + "\t" + Column(size) + "\t" + Column(what) + "\n");
}

bool CloseRunLog(RunLog& log) {
  if (log.handle < 0) return true;
  Flush(log);
  if (platform::FileClose(log.handle) != 0) log.failed = true;
  log.handle = -1;
  return !log.failed;
}

}  // namespace areaxfer
