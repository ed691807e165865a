#include "userxfer/output_file.h"

#include <cstring>

#include "platform/dos_file.h"

namespace {

// Writes count bytes, records of recordSize bytes, at the end of what went
// through whole; on a failure cuts the file back to the end of the last
// whole record. Returns true when all of them were written.
bool WriteOrCutBack(OutputFile& file, const void* bytes, std::size_t count,
                    std::size_t recordSize) {
  const long written = platform::FileWrite(file.handle, bytes, count);
  if (written == static_cast<long>(count)) {
    file.written += static_cast<int64_t>(count);
    return true;
  }
  // A full medium writes short; any other failure may have left an unknown
  // part of the bytes in the file.
  const std::size_t landed = written > 0 ? static_cast<std::size_t>(written) : 0;
  file.written += static_cast<int64_t>(landed - landed % recordSize);
  platform::FileTruncate(file.handle, file.written);
  return false;
}

}  // namespace

bool OutputFits(const OutputFile& file, std::size_t count) {
  return count <= sizeof file.data - file.used;
}

void AppendOutput(OutputFile& file, const void* bytes, std::size_t count) {
  std::memcpy(file.data + file.used, bytes, count);
  file.used += count;
}

std::size_t FlushOutput(OutputFile& file) {
  const std::size_t waiting = file.used;
  file.used = 0;
  if (waiting == 0 || file.handle == 0) return waiting;
  const long written = platform::FileWrite(file.handle, file.data, waiting);
  if (written > 0) file.written += written;
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

bool FlushWhole(OutputFile& file, std::size_t recordSize) {
  const std::size_t waiting = file.used;
  file.used = 0;
  if (waiting == 0 || file.handle == 0) return true;
  return WriteOrCutBack(file, file.data, waiting, recordSize);
}

bool WriteWhole(OutputFile& file, const void* bytes, std::size_t count) {
  return file.handle == 0 || WriteOrCutBack(file, bytes, count, count);
}
