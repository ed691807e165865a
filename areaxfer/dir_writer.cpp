// The DIR file writer: the block of whole lines under each DIR file, and
// the files kept open and locked to the run's end.
#include "areaxfer/dir_writer.h"

#include <string>

#include "platform/dos_file.h"
#include "platform/undo_command.h"

namespace areaxfer {

namespace {

constexpr int kSharingViolation = 32;  // DOS error: the file is locked

// DIR files held open after they are written; beyond this many the oldest
// is closed (and its lock given up), so that a board of many databases
// keeps descriptors for the archivers.
constexpr std::size_t kMostHeldDirFiles = 256;

// Writes the block (drops it after a failed write, which leaves the file
// at its last whole line). Returns false when this or an earlier write
// failed.
bool DirFlush(DirWriter& dir) {
  if (dir.failed) {
    platform::DiscardBlock(dir);
  } else if (!platform::FlushWholeLines(dir)) {
    dir.failed = true;
  }
  return !dir.failed;
}

}  // namespace

// Makes room for n more bytes in the block; returns where they go (the
// caller adds them to dir.used).
char* DirReserve(DirWriter& dir, std::size_t n) {
  if (!platform::BlockFits(dir, n)) DirFlush(dir);
  return dir.data + dir.used;
}

// Writes what is in the block and puts the DIR file by: it stays open and
// locked to the run's end, so that a second run at the same time leaves it
// alone. Returns false when any write failed.
bool DirClose(DirWriter& dir) {
  DirFlush(dir);
  if (dir.held.size() >= kMostHeldDirFiles) {
    platform::FileClose(dir.held.front());
    dir.held.erase(dir.held.begin());
  }
  dir.held.push_back(dir.handle);
  dir.handle = -1;
  return !dir.failed;
}

// Creates the DIR file at dirPath as FileCreate does, held exclusively,
// after the run's journal noted it. A DIR file another run holds is neither
// moved into the journal nor replaced: it is probed with the same lock
// first. Returns the handle, or -1 (LastDosError says why; a journal that
// cannot be written counts as a file that cannot be created).
int CreateDirFile(AreaxferRun& run, const char* dirPath) {
  int held = -1;
  if (run.undo.active() && !platform::IsLink(dirPath) && platform::IsRegularFile(dirPath)) {
    held = platform::FileOpen(dirPath, platform::kAccessRead | platform::kShareDenyAll);
    if (held < 0 && platform::LastDosError().code == kSharingViolation) return -1;
  }
  const std::string path = platform::JournalNewFile(&run.undo, dirPath);
  if (held >= 0) platform::FileClose(held);
  return path.empty() ? -1 : platform::FileCreate(path.c_str(), platform::kShareDenyAll);
}

bool FinishDirFile(DirWriter& dir) {
  const bool written = dir.handle < 0 || DirClose(dir);
  for (int handle : dir.held) platform::FileClose(handle);
  dir.held.clear();
  return written;
}

}  // namespace areaxfer
