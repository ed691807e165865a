// Conference records.
#include "pcboard/conference.h"

#include <cstring>

#include "pcboard/buffered_file.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"
#include "pcboard/pcb_text.h"

namespace {

// Copies ConferenceDataFile + extension into path (kPathSize bytes).
void PathWithExtension(const char* extension, char* path) {
  CopyBounded(path, PcbState().config.ConferenceDataFile, kPathSize);
  std::strncat(path, extension, kPathSize - std::strlen(path) - 1);
}

// Opens ConferenceDataFile + extension. Returns 0 or -1.
int OpenWithExtension(const char* extension, BufferedFile& file) {
  char path[kPathSize];
  PathWithExtension(extension, path);
  return OpenBufferedFile(path, kModeReadDenyNone, file);
}

// Conference data file layout:
//   offset 0      2 bytes   record length, little-endian
//   offset 2+n*L  548 bytes the record of conference n (n = 0, 1, ...)
// PCBoard allows records longer than 548 bytes; L is the header's length
// when it is 548 or more, else 548. Only the first 548 bytes are kept.
// Returns L, or 0 when the header could not be read because the read failed
// (a file too short to hold it gives 548; its records are then missing).
uint32_t ReadRecordLength(BufferedFile& file) {
  uint8_t header[2];
  const long got = ReadBufferedBytes(header, sizeof header, file);
  if (got < 0 && PcbState().dosErrorCode != kErrorShortRead) return 0;
  if (got != sizeof header) return kConferenceMainSize;
  uint32_t length = header[0] | static_cast<uint32_t>(header[1]) << 8;
  return length >= kConferenceMainSize ? length : kConferenceMainSize;
}

}  // namespace

int OpenConferenceFiles() {
  PcbLibraryState& state = PcbState();
  state.addFileOpen = false;
  if (OpenWithExtension(".@@@", state.mainFile) != 0) return -1;
  // Without the record length no record can be found: a guessed one would
  // give another conference's bytes. The failed read is already reported.
  const uint32_t recordLength = ReadRecordLength(state.mainFile);
  if (recordLength == 0) {
    CloseBufferedFile(state.mainFile);
    return -1;
  }
  state.mainRecordLength = recordLength;
  if (std::strstr(state.config.Version, "15.0") != nullptr &&
      OpenWithExtension(".ADD", state.addFile) == 0) {
    state.addFileOpen = true;
  }
  return 0;
}

// Additional conference file layout: no header; the record of conference n
// starts at n*256, and its first 127 bytes are kept.
int ReadConferenceRecord(uint16_t n, ConferenceRecord& record) {
  PcbLibraryState& state = PcbState();
  std::memset(&record, 0, sizeof record);
  if (n > static_cast<uint16_t>(state.config.HighestConference)) return 1;

  uint64_t offset = 2 + static_cast<uint64_t>(n) * state.mainRecordLength;
  if (offset > INT32_MAX) return -1;
  SeekBufferedFile(state.mainFile, static_cast<int32_t>(offset), 0);
  if (ReadBufferedBytes(&record, kConferenceMainSize, state.mainFile) != kConferenceMainSize) {
    return -1;
  }

  if (state.addFileOpen) {
    SeekBufferedFile(state.addFile, static_cast<int32_t>(n) * kConferenceAdditionalStride, 0);
    if (ReadBufferedBytes(record.AdditionalData, kConferenceAdditionalSize, state.addFile) !=
        kConferenceAdditionalSize) {
      return -1;
    }
  }
  return 0;
}

void CloseConferenceFiles() {
  PcbLibraryState& state = PcbState();
  CloseBufferedFile(state.mainFile);
  if (state.addFileOpen) CloseBufferedFile(state.addFile);
}

int HighestConferenceNumber() { return PcbState().config.HighestConference; }

std::string ConferenceDataPath() {
  char path[kPathSize];
  PathWithExtension(".@@@", path);
  return path;
}
