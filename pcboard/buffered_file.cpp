// Buffered files over the guarded file layer.
#include "pcboard/buffered_file.h"

#include <cstring>
#include <new>

#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"

namespace {

bool IsOpen(const BufferedFile& file) { return file.handle > 0 && file.buffer != nullptr; }

bool HasWriteAccess(const BufferedFile& file) { return (file.flags & kBufferAccessMask) != 0; }

// Allocates the largest buffer of 2048 bytes or a smaller power of two down
// to 64 that memory allows. Returns it (its size in *capacity) or nullptr.
uint8_t* AllocateBuffer(uint16_t* capacity) {
  PcbLibraryState& state = PcbState();
  for (uint16_t size = kFileBufferSize; size >= kFileBufferMinimum; size /= 2) {
    if (state.fileBufferMemory != 0 && state.bufferBytesInUse + size > state.fileBufferMemory) {
      continue;
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[size];
    if (buffer == nullptr) continue;
    state.bufferBytesInUse += size;
    *capacity = size;
    return buffer;
  }
  return nullptr;
}

// Writes the bytes waiting in a dirty buffer. Returns 0 or -1.
int WriteDirty(BufferedFile& file) {
  if (!(file.flags & kBufferDirty)) return 0;
  if (GuardedWrite(file.handle, file.buffer, file.position) < 0) return -1;
  file.blockStart += file.position;
  file.position = 0;
  file.flags &= static_cast<uint8_t>(~kBufferDirty);
  return 0;
}

// Drops the input read ahead, putting the DOS position back to the next
// byte not yet delivered, so that what follows (writing, another read)
// continues there.
void DiscardInput(BufferedFile& file) {
  if (file.fill == 0 && file.position == 0) return;
  int32_t logical = file.blockStart + file.position;
  if (file.position != file.fill) DosSeek(file.handle, logical, 0);
  file.blockStart = logical;
  file.position = 0;
  file.fill = 0;
}

// Reads the next block into the buffer. In text mode the block ends at an
// end-of-file character. Returns the bytes now buffered (0: end of file
// reached with nothing read) or -1 on failure.
long Refill(BufferedFile& file, bool text) {
  if (WriteDirty(file) < 0) return -1;
  file.blockStart += file.fill;
  file.position = 0;
  file.fill = 0;
  if (file.flags & kBufferEndOfFile) return 0;
  long got = GuardedRead(file.handle, file.buffer, file.capacity);
  if (got < 0) return -1;
  if (got < file.capacity && PcbState().dosErrorCode == kErrorShortRead)
    file.flags |= kBufferEndOfFile;
  file.fill = static_cast<uint16_t>(got);
  if (text) {
    const void* mark = memchr(file.buffer, kEndOfFileChar, file.fill);
    if (mark != nullptr) {
      file.fill = static_cast<uint16_t>(static_cast<const uint8_t*>(mark) - file.buffer);
      file.flags |= kBufferEndOfFile;
      // Keep the DOS position at the end of the block as buffered.
      DosSeek(file.handle, file.blockStart + file.fill, 0);
    }
  }
  return file.fill;
}

// Copies count buffered bytes into dest + offset and steps past them.
void Deliver(BufferedFile& file, void* dest, std::size_t offset, std::size_t count) {
  memcpy(static_cast<uint8_t*>(dest) + offset, file.buffer + file.position, count);
  file.position = static_cast<uint16_t>(file.position + count);
}

// Seeks DOS to target from whence 0 or 2 and empties the buffer. Returns
// the new position, or -1 (end of file marked).
int32_t SeekDos(BufferedFile& file, int32_t target, int whence) {
  file.position = 0;
  file.fill = 0;
  int32_t position = DosSeek(file.handle, target, whence);
  if (position < 0) {
    file.flags |= kBufferEndOfFile;
    return -1;
  }
  file.blockStart = position;
  file.flags &= static_cast<uint8_t>(~kBufferEndOfFile);
  return position;
}

}  // namespace

int OpenBufferedFile(const char* path, int mode, BufferedFile& file) {
  file = BufferedFile{};
  bool writeAccess = (mode & kBufferAccessMask) != 0;
  int handle = DosOpen(path, mode);
  if (handle < 0) {
    handle = writeAccess && FileAttribute(path) == kNoFileAttribute ? GuardedCreate(path, mode, 0)
                                                                    : GuardedOpen(path, mode);
  }
  if (handle < 0) {
    file.handle = -1;
    return -1;
  }
  uint16_t capacity = 0;
  uint8_t* buffer = AllocateBuffer(&capacity);
  if (buffer == nullptr) {
    DosClose(handle);
    PcbState().dosErrorCode = kErrorNoBufferMemory;
    return -1;
  }
  PcbState().fileBuffers[handle] = buffer;
  PcbState().bufferSizes[handle] = capacity;
  file.handle = static_cast<int16_t>(handle);
  file.buffer = buffer;
  file.capacity = capacity;
  file.flags = static_cast<uint8_t>(mode & kBufferAccessMask);
  return 0;
}

int ReadBufferedLine(char* dest, int size, BufferedFile& file) {
  if (size <= 0) return -1;
  dest[0] = '\0';
  if (!IsOpen(file)) return -1;
  std::size_t room = static_cast<std::size_t>(size - 1);
  std::size_t length = 0;
  bool lineStart = true;
  for (;;) {
    if (file.position >= file.fill) {
      if (file.flags & kBufferEndOfFile) {
        dest[length] = '\0';
        return length > 0 ? 1 : -1;
      }
      if (Refill(file, true) < 0) {
        dest[length] = '\0';
        return -1;
      }
      continue;
    }
    // The line feed of the previous line's CR LF.
    if (lineStart) {
      lineStart = false;
      if (file.buffer[file.position] == '\n') {
        ++file.position;
        continue;
      }
    }
    std::size_t available = file.fill - file.position;
    const void* cr = memchr(file.buffer + file.position, '\r', available);
    std::size_t text =
        cr != nullptr ? static_cast<const uint8_t*>(cr) - (file.buffer + file.position) : available;
    if (text >= room - length) {
      // Cut at the room; the rest comes as a line of its own.
      Deliver(file, dest, length, room - length);
      dest[room] = '\0';
      return 1;
    }
    Deliver(file, dest, length, text);
    length += text;
    if (cr != nullptr) {
      ++file.position;
      // A CR that ends the block has its LF at the start of the next one:
      // read it now, so that the lines do not depend on where blocks end.
      if (file.position >= file.fill && !(file.flags & kBufferEndOfFile)) Refill(file, true);
      if (file.position < file.fill && file.buffer[file.position] == '\n') ++file.position;
      dest[length] = '\0';
      return 0;
    }
  }
}

long ReadBufferedBytes(void* dest, unsigned count, BufferedFile& file) {
  if (!IsOpen(file)) return -1;
  std::size_t delivered = 0;
  while (delivered < count) {
    if (file.position >= file.fill) {
      if (file.flags & kBufferEndOfFile) break;
      if (Refill(file, false) <= 0) return -1;
    }
    std::size_t part = file.fill - file.position;
    if (part > count - delivered) part = count - delivered;
    Deliver(file, dest, delivered, part);
    delivered += part;
  }
  return static_cast<long>(delivered);
}

int WriteBufferedBytes(BufferedFile& file, unsigned count, const void* source) {
  if (!IsOpen(file)) return -1;
  if (!HasWriteAccess(file)) {
    // Bytes that could never reach the file are refused at once.
    PcbState().dosErrorCode = 5;
    PcbState().dosErrorAction = 3;
    return -1;
  }
  if (!(file.flags & kBufferDirty)) {
    DiscardInput(file);
    file.flags &= static_cast<uint8_t>(~kBufferEndOfFile);
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  while (count > 0) {
    unsigned part = file.capacity - file.position;
    if (part > count) part = count;
    memcpy(file.buffer + file.position, bytes, part);
    file.position = static_cast<uint16_t>(file.position + part);
    file.flags |= kBufferDirty;
    bytes += part;
    count -= part;
    if (file.position == file.capacity && WriteDirty(file) < 0) return -1;
  }
  return 0;
}

int32_t SeekBufferedFile(BufferedFile& file, int32_t offset, int whence) {
  if (!IsOpen(file)) return -1;
  if (HasWriteAccess(file) && WriteDirty(file) < 0) return -1;
  switch (whence) {
    case 0:
      if (file.fill > 0 && offset >= file.blockStart && offset < file.blockStart + file.fill) {
        file.position = static_cast<uint16_t>(offset - file.blockStart);
        return offset;
      }
      return SeekDos(file, offset, 0);
    case 1:
      if (offset >= 0 && offset <= file.fill - file.position) {
        file.position = static_cast<uint16_t>(file.position + offset);
        return file.blockStart + file.position;
      }
      return SeekDos(file, file.blockStart + file.position + offset, 0);
    case 2: return SeekDos(file, offset, 2);
    default: return -1;
  }
}

int FlushBufferedFile(BufferedFile& file) {
  if (!IsOpen(file)) return -1;
  int result = 0;
  if (HasWriteAccess(file) && (file.flags & kBufferDirty)) {
    if (WriteDirty(file) < 0 || DosCommit(file.handle) < 0) result = -1;
  }
  if (!(file.flags & kBufferDirty)) DiscardInput(file);
  file.position = 0;
  file.fill = 0;
  file.flags &= static_cast<uint8_t>(~(kBufferDirty | kBufferEndOfFile));
  return result;
}

void RewindBufferedFile(BufferedFile& file) {
  if (!IsOpen(file)) return;
  if (HasWriteAccess(file)) WriteDirty(file);
  DosSeek(file.handle, 0, 0);
  file.blockStart = 0;
  file.position = 0;
  file.fill = 0;
  file.flags &= static_cast<uint8_t>(~(kBufferDirty | kBufferEndOfFile));
  PcbState().dosErrorCode = 0;
}

int CloseBufferedFile(BufferedFile& file) {
  int result = 0;
  int handle = file.handle;
  if (handle > 0 && handle < kHandleCount && PcbState().fileBuffers[handle] != nullptr &&
      PcbState().fileBuffers[handle] == file.buffer) {
    if (HasWriteAccess(file) && WriteDirty(file) < 0) result = -1;
    ReleaseFileBuffer(handle);
    DosClose(handle);
  }
  file = BufferedFile{};
  return result;
}
