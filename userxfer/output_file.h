// Output files written a block at a time: the converter writes USERS,
// USERS.INF and the report through one block each, so that a run costs a
// write call per block instead of several per user. A failed write can
// only show when a block is written: each caller tells what it lost then.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of one block.
constexpr std::size_t kOutputBlockSize = 64 * 1024;

// An open output file and the bytes not yet written to it.
struct OutputFile {
  int handle = 0;          // 0: none
  std::size_t used = 0;    // bytes waiting in data
  int64_t written = 0;     // bytes in the file from writes that went through whole
  char data[kOutputBlockSize];
};

// Returns true when count more bytes fit into the block as it is.
bool OutputFits(const OutputFile& file, std::size_t count);

// Appends count bytes to the block; they must fit (OutputFits).
void AppendOutput(OutputFile& file, const void* bytes, std::size_t count);

// Writes the waiting bytes (no write at all when there are none) and empties
// the block. Returns how many of them reached the file: all of them, or
// fewer when the write failed or the medium is full.
std::size_t FlushOutput(OutputFile& file);

// Writes the waiting bytes, records of recordSize bytes each, and empties
// the block. Returns true when all of them reached the file (or there is no
// file); otherwise cuts the file back to the end of the last record that
// reached it whole and returns false.
bool FlushWhole(OutputFile& file, std::size_t recordSize);

// Writes count bytes, one record larger than a block, straight into the
// file after the waiting bytes (which must be empty). Returns true when the
// record reached the file whole; otherwise cuts it off again and returns
// false.
bool WriteWhole(OutputFile& file, const void* bytes, std::size_t count);
