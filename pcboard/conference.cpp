// Conference records.
#include "pcboard/conference.h"

#include <cstring>

#include "pcboard/buffered_file.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_startup.h"

bool AddFileOpen = false;

namespace {

BufferedFile mainFile;
BufferedFile addFile;
// Distance between records of the conference data file.
uint32_t mainRecordLength = kConferenceMainSize;

// Opens ConferenceDataFile + extension. Returns 0 or -1.
int OpenWithExtension(const char* extension, BufferedFile& file) {
  char path[kPathSize];
  CopyBounded(path, CurrentPcbConfig.ConferenceDataFile, sizeof path);
  std::strncat(path, extension, sizeof path - std::strlen(path) - 1);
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
  if (got < 0 && DosErrorCode != kErrorShortRead) return 0;
  if (got != sizeof header) return kConferenceMainSize;
  uint32_t length = header[0] | static_cast<uint32_t>(header[1]) << 8;
  return length >= kConferenceMainSize ? length : kConferenceMainSize;
}

}  // namespace

int OpenConferenceFiles() {
  AddFileOpen = false;
  if (OpenWithExtension(".@@@", mainFile) != 0) return -1;
  // Without the record length no record can be found: a guessed one would
  // give another conference's bytes. The failed read is already reported.
  const uint32_t recordLength = ReadRecordLength(mainFile);
  if (recordLength == 0) {
    CloseBufferedFile(mainFile);
    return -1;
  }
  mainRecordLength = recordLength;
  if (std::strstr(CurrentPcbConfig.Version, "15.0") != nullptr &&
      OpenWithExtension(".ADD", addFile) == 0) {
    AddFileOpen = true;
  }
  return 0;
}

// Additional conference file layout: no header; the record of conference n
// starts at n*256, and its first 127 bytes are kept.
int ReadConferenceRecord(uint16_t n, ConferenceRecord& record) {
  std::memset(&record, 0, sizeof record);
  if (n > static_cast<uint16_t>(CurrentPcbConfig.HighestConference)) return 1;

  uint64_t offset = 2 + static_cast<uint64_t>(n) * mainRecordLength;
  if (offset > INT32_MAX) return -1;
  SeekBufferedFile(mainFile, static_cast<int32_t>(offset), 0);
  if (ReadBufferedBytes(&record, kConferenceMainSize, mainFile) != kConferenceMainSize) return -1;

  if (AddFileOpen) {
    SeekBufferedFile(addFile, static_cast<int32_t>(n) * kConferenceAdditionalStride, 0);
    if (ReadBufferedBytes(record.AdditionalData, kConferenceAdditionalSize, addFile) !=
        kConferenceAdditionalSize) {
      return -1;
    }
  }
  return 0;
}

void CloseConferenceFiles() {
  CloseBufferedFile(mainFile);
  if (AddFileOpen) CloseBufferedFile(addFile);
}
