// Block writes over the DOS file calls.
#include "platform/block_writer.h"

#include <cstring>

#include "platform/dos_file.h"

namespace platform {
namespace {

bool HasFile(const BlockWriter& writer) { return writer.handle > 0; }

// Writes count bytes, records of recordSize bytes, at the end of what landed
// whole; on a failure cuts the file back to the end of the last whole
// record. Returns true when all of them were written.
bool WriteOrCutBack(BlockWriter& writer, const void* bytes, std::size_t count,
                    std::size_t recordSize) {
  const long written = FileWrite(writer.handle, bytes, count);
  if (written == static_cast<long>(count)) {
    writer.written += static_cast<int64_t>(count);
    return true;
  }
  // A full medium writes short; any other failure may have left an unknown
  // part of the bytes in the file.
  const std::size_t landed = written > 0 ? static_cast<std::size_t>(written) : 0;
  writer.written += static_cast<int64_t>(landed - landed % recordSize);
  FileTruncate(writer.handle, writer.written);
  return false;
}

}  // namespace

void AppendToBlock(BlockWriter& writer, const void* bytes, std::size_t count) {
  std::memcpy(writer.data + writer.used, bytes, count);
  writer.used += count;
}

std::size_t FlushBlock(BlockWriter& writer) {
  const std::size_t waiting = writer.used;
  writer.used = 0;
  if (waiting == 0 || !HasFile(writer)) return waiting;
  const long written = FileWrite(writer.handle, writer.data, waiting);
  if (written > 0) writer.written += written;
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

void DiscardBlock(BlockWriter& writer) { writer.used = 0; }

bool FlushWholeRecords(BlockWriter& writer, std::size_t recordSize) {
  const std::size_t waiting = writer.used;
  writer.used = 0;
  if (waiting == 0 || !HasFile(writer)) return true;
  return WriteOrCutBack(writer, writer.data, waiting, recordSize);
}

bool FlushWholeLines(BlockWriter& writer) {
  const std::size_t waiting = writer.used;
  writer.used = 0;
  if (waiting == 0 || !HasFile(writer)) return true;
  const long written = FileWrite(writer.handle, writer.data, waiting);
  if (written == static_cast<long>(waiting)) {
    writer.written += static_cast<int64_t>(waiting);
    return true;
  }
  // What landed ends at the last line end among its bytes.
  std::size_t landed = written > 0 ? static_cast<std::size_t>(written) : 0;
  while (landed > 0 && writer.data[landed - 1] != '\n') --landed;
  writer.written += static_cast<int64_t>(landed);
  FileTruncate(writer.handle, writer.written);
  return false;
}

bool WriteWholeRecord(BlockWriter& writer, const void* bytes, std::size_t count) {
  return !HasFile(writer) || WriteOrCutBack(writer, bytes, count, count);
}

}  // namespace platform
