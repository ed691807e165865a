#include "userxfer/output_file.h"

#include <cstring>

#include "platform/dos_file.h"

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
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}
