// Output files written a block at a time: the bytes of a file gather in one
// block of 64 KB, so that a run costs one write call per block instead of
// several per record or line. A failed write can only show when a block is
// written; each caller chooses what a failure costs: the bytes that did not
// land (FlushBlock), or everything back to the last whole record
// (FlushWholeRecords, WriteWholeRecord).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes of one block.
inline constexpr std::size_t kBlockSize = 64 * 1024;

// An open output file and the bytes not yet written to it. A handle of 0 or
// below stands for no file: its bytes are dropped when the block is written.
struct BlockWriter {
  int handle = 0;        // the file (a handle of dos_file.h), or 0 or below: none
  std::size_t used = 0;  // bytes waiting in data
  int64_t written = 0;   // the file's length: set for what came before, grown by each write
  char data[kBlockSize];
};

// Returns true when count more bytes fit into the block as it is.
inline bool BlockFits(const BlockWriter& writer, std::size_t count) {
  return count <= sizeof writer.data - writer.used;
}

// Appends count bytes to the block; they must fit (BlockFits).
void AppendToBlock(BlockWriter& writer, const void* bytes, std::size_t count);

// Writes the waiting bytes (no write at all when there are none) and empties
// the block. Returns how many of them reached the file: all of them, or
// fewer when the write failed or the medium is full (all of them without a
// file).
std::size_t FlushBlock(BlockWriter& writer);

// Empties the block without writing it.
void DiscardBlock(BlockWriter& writer);

// Writes the waiting bytes, records of recordSize bytes each, and empties
// the block. Returns true when all of them reached the file (or there is no
// file); otherwise cuts the file back to the end of the last record that
// reached it whole and returns false.
bool FlushWholeRecords(BlockWriter& writer, std::size_t recordSize);

// Writes the waiting bytes, whole lines each ending in LF, and empties the
// block. Returns true when all of them reached the file (or there is no
// file); otherwise cuts the file back to the end of the last line that
// reached it whole and returns false.
bool FlushWholeLines(BlockWriter& writer);

// Writes count bytes, one record larger than a block, straight into the
// file after the waiting bytes (which must be empty). Returns true when the
// record reached the file whole (or there is no file); otherwise cuts it
// off again and returns false.
bool WriteWholeRecord(BlockWriter& writer, const void* bytes, std::size_t count);

}  // namespace platform
