// The file databases of the VBBS data library: the walk over DATABASE.CFG,
// the group types of DBGROUP.CFG, and the records (.DAT) and long
// descriptions (.BIN) of one database.
#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "vbbsdata/vbbs_helpers.h"
#include "vbbsdata/vbbs_state.h"
#include "vbbsdata/vbbsdata.h"

namespace {

// Returns the library's current handle, or when there is none opens path in
// the library's open mode and returns that handle.
int16_t CurrentOrOpen(const char* path) {
  const VBBSLibraryState& state = VBBSState();
  if (state.currentHandle != 0) return state.currentHandle;
  return OpenVBBSFile(path, state.openFlags);
}

// Ends a reader's use of handle: closed unless keep open is set.
void FinishReader(int16_t handle) {
  if (VBBSState().keepOpen == 0) CloseVBBSDb(handle);
}

// Builds the path of database dbName's file with extension ext in the
// databasePath directory; a refused path ends the program with -99 and the
// message of the reader named in failure.
void BuildDbFilePath(const char* dbName, const char* ext, const char* failure,
                     char (&out)[kVBBSMaxPath + 1]) {
  const VBBSPaths& paths = VBBSState().paths;
  BuildVBBSPath(paths.databasePath, sizeof paths.databasePath, dbName, ext, -99, failure, out);
}

// Returns the library's current handle, or when there is none opens database
// dbName's ".DAT" in the library's open mode, remembering its path for
// GetVBBSDbNextFileRecord; a refused path ends the program with failure.
int16_t OpenDatabaseForReader(const char* dbName, const char* failure) {
  VBBSLibraryState& state = VBBSState();
  if (state.currentHandle != 0) return state.currentHandle;
  char path[kVBBSMaxPath + 1];
  BuildDbFilePath(dbName, ".DAT", failure, path);
  int16_t handle = OpenVBBSFile(path, state.openFlags);
  std::memcpy(state.lastDbPath, path, sizeof path);
  return handle;
}

// Reads the record at position at of handle into *record and sets the record
// positions; at the end of the file the record is all zero and both
// positions become -1. Returns true when a record was read.
bool ReadRecordAt(int16_t handle, int64_t at, VBBSFileRecord* record) {
  VBBSLibraryState& state = VBBSState();
  if (ReadAheadAt(state.records, handle, at, record, sizeof *record,
                  RecordBlockSize(sizeof *record))) {
    // A position past what 32 bits hold cannot be kept: a failed seek, as
    // when the position is taken.
    state.nextRecord = TellVBBSFile(handle);
    state.recordStart = static_cast<int32_t>(at);
    return true;
  }
  *record = VBBSFileRecord{};
  state.recordStart = -1;
  state.nextRecord = -1;
  return false;
}

// Reads the record at handle's position (see ReadRecordAt).
bool ReadRecordHere(int16_t handle, VBBSFileRecord* record) {
  return ReadRecordAt(handle, TellVBBSFile(handle), record);
}

// Compares the caller's name with a record's fileName through
// CompareFilePaths, which cuts both at their first space; the cut is kept in
// the record's field. Returns true when they are equal.
bool SameFileName(char* fileName, char (&recordName)[96]) {
  char name[sizeof recordName + 1];
  std::memcpy(name, recordName, sizeof recordName);
  name[sizeof recordName] = '\0';
  bool same = CompareFilePaths(fileName, name) == 0;
  std::size_t cut = std::strlen(name);
  if (cut < sizeof recordName) recordName[cut] = '\0';
  return same;
}

const VBBSFileRecord* StoreRecord(const VBBSFileRecord& record) {
  return static_cast<const VBBSFileRecord*>(StoreVBBSResult(&record, sizeof record));
}

}  // namespace

// DATABASE.CFG: no header, VBBSDbConfig entries of 131 bytes back to back.
// Each call reads the entry after the walk position; the end of the file
// gives an all-zero entry and restarts the walk.
const VBBSDbConfig* GetNextVBBSDbConfig() {
  VBBSLibraryState& state = VBBSState();
  int16_t handle = state.currentHandle;
  if (handle == 0) {
    char path[kVBBSMaxPath + 1];
    BuildVBBSPath(state.mainDir.c_str(), 0, "DATABASE.CFG", "", -12,
                  "Bad filename or path in GetNextVBBSDbConfig", path);
    handle = OpenVBBSFile(path, state.openFlags);
  }
  SeekVBBSFile(handle, state.configPos == -1 ? 0 : state.configPos, 0);
  VBBSDbConfig entry{};
  uint16_t n = ReadVBBSFile(handle, &entry, sizeof entry);
  state.configPos = TellVBBSFile(handle);
  if (n == 0) {
    entry = VBBSDbConfig{};
    state.configPos = -1;
  }
  FinishReader(handle);
  return static_cast<const VBBSDbConfig*>(StoreVBBSResult(&entry, sizeof entry));
}

// DBGROUP.CFG: no header, VBBSDbGroup entries of 128 bytes back to back;
// bytes after the last whole entry are ignored. Read anew on every call, a
// block at a time and only up to the entry sought, so neither memory nor the
// cost of a lookup grows with the file; a file longer than kGroupFileLimit
// is refused as one too large to be held.
char GetDBType(char group) {
  constexpr int64_t kGroupFileLimit = int64_t{4} << 30;
  constexpr std::size_t kBlockEntries = 256;  // 32 KiB
  const VBBSLibraryState& state = VBBSState();
  char path[kVBBSMaxPath + 1];
  BuildVBBSPath(state.mainDir.c_str(), 0, "DBGROUP.CFG", "", -12,
                "Bad filename or path in GetDBType", path);
  int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
  if (handle <= 0) ReportVBBSError(-99, "GetDBType: Opening File: ", path);
  const int64_t length = platform::FileLength(handle);
  if (length > kGroupFileLimit) {
    platform::FileClose(handle);
    ReportVBBSError(-19, "Short on Memory in GetDBType", "");
  }
  VBBSDbGroup block[kBlockEntries];
  int64_t left = length;
  while (left > 0) {
    // Every byte up to the file's length must come, as when it was read
    // whole: a read that fails or comes up short ends the program.
    const auto want = static_cast<std::size_t>(std::min<int64_t>(left, sizeof block));
    const long n = platform::FileRead(handle, block, want);
    if (n != static_cast<long>(want)) break;
    left -= n;
    for (std::size_t i = 0; i < want / sizeof(VBBSDbGroup); ++i) {
      if (block[i].group == group) {
        platform::FileClose(handle);
        return block[i].type;
      }
    }
  }
  platform::FileClose(handle);
  if (length < 0 || left > 0) ReportVBBSError(-20, "Reading DBGroup configuration", "");
  return 0;
}

// <name>.DAT: no header, VBBSFileRecord entries of 582 bytes back to back.
const VBBSFileRecord* GetVBBSDbFirstFileRecord(const char* dbName) {
  int16_t handle =
      OpenDatabaseForReader(dbName, "Bad filename or path in GetVBBSDbFirstFileRecord");
  VBBSFileRecord record;
  ReadRecordHere(handle, &record);
  FinishReader(handle);
  return StoreRecord(record);
}

const VBBSFileRecord* GetVBBSDbNextFileRecord() {
  VBBSLibraryState& state = VBBSState();
  if (state.recordStart == -1 || state.nextRecord == -1) {
    ReportVBBSError(90, "GetVBBSDbNextFileRecord called out of sequence", "");
  }
  // A record that lies whole in the block read ahead of the kept-open file
  // is handed out where it stands (the record has no alignment): no copy, and
  // the positions move on as ReadRecordAt moves them.
  const int64_t at = state.nextRecord;
  const int64_t after = at + static_cast<int64_t>(sizeof(VBBSFileRecord));
  const unsigned char* held =
      state.keepOpen != 0 && state.currentHandle != 0
          ? HeldInReadAhead(state.records, state.currentHandle, at, sizeof(VBBSFileRecord))
          : nullptr;
  if (held != nullptr && after <= INT32_MAX) {
    static_assert(alignof(VBBSFileRecord) == 1);
    state.records.position = after;
    state.recordStart = static_cast<int32_t>(at);
    state.nextRecord = static_cast<int32_t>(after);
    return reinterpret_cast<const VBBSFileRecord*>(held);
  }
  int16_t handle = CurrentOrOpen(state.lastDbPath);
  // Read straight into the shared result buffer: one copy less per record.
  static_assert(sizeof(VBBSFileRecord) <= kVBBSResultSize);
  auto* record = static_cast<VBBSFileRecord*>(VBBSResultFor(sizeof(VBBSFileRecord)));
  ReadRecordAt(handle, state.nextRecord, record);
  FinishReader(handle);
  return record;
}

int32_t GetVBBSDbRecordCount(const char* dbName) {
  char path[kVBBSMaxPath + 1];
  BuildDbFilePath(dbName, ".DAT", "Bad filename or path in GetVBBSDbFileRecord", path);
  int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
  if (handle <= 0) return 0;
  int64_t length = platform::FileLength(handle);
  platform::FileClose(handle);
  if (length <= 0) return 0;
  int64_t count = length / static_cast<int64_t>(sizeof(VBBSFileRecord));
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

// <name>.BIN: long descriptions, reached only through a record's binOffset
// and binLength (which counts one terminating byte).
int16_t GetVBBSDbBinRecord(const char* dbName, char* dest, uint16_t length, int32_t offset) {
  VBBSLibraryState& state = VBBSState();
  // Kept open, like the records, while keep open is set and until the next
  // CloseVBBSDb or another database; opened directly, so the current handle
  // and the last opened file stay as they are. The path of the kept-open
  // file is not built again for the same database name: the directory it
  // lies in changes only with a new main directory, which closes it.
  const bool sameDatabase = state.binHandle != 0 && dbName != nullptr &&
                            strnlen(dbName, sizeof state.binDbName) < sizeof state.binDbName &&
                            std::strcmp(dbName, state.binDbName) == 0;
  if (!sameDatabase) {
    char path[kVBBSMaxPath + 1];
    BuildDbFilePath(dbName, ".BIN", "Bad filename or path in GetVBBSDbBinRecord", path);
    if (state.binHandle != 0 && std::strcmp(path, state.binPath) != 0) CloseVBBSBinFile();
    if (state.binHandle == 0) {
      int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
      if (handle <= 0) {
        WriteVBBSOpenFailure("\nError Opening .BIN file\n");
        ReportVBBSError(-101, "Opening File: ", path);
      }
      state.binHandle = static_cast<int16_t>(handle);
      std::memcpy(state.binPath, path, sizeof path);
    }
    const std::size_t n = strnlen(dbName, sizeof state.binDbName);
    state.binDbName[0] = '\0';
    if (n < sizeof state.binDbName) std::memcpy(state.binDbName, dbName, n + 1);
  }
  const int16_t binHandle = state.binHandle;
  if (length >= 2) {
    auto count = static_cast<uint16_t>(length - 1);
    // Descriptions lie one after another: while the file is kept open a
    // block holds many of them.
    std::size_t blockSize = state.keepOpen != 0 ? kVBBSReadAheadSize : count;
    // Past the end nothing is read: give an empty description rather than
    // leave the caller's buffer holding an earlier record's text.
    if (!ReadAheadAt(state.bin, binHandle, offset, dest, count, blockSize)) {
      std::memset(dest, 0, count);
    }
  } else {
    SeekVBBSFile(binHandle, offset, 0);
  }
  if (state.keepOpen == 0) CloseVBBSBinFile();
  return 0;
}

const VBBSFileRecord* GetVBBSDbFileRecord(const char* dbName, char* fileName) {
  int16_t handle = OpenDatabaseForReader(dbName, "Bad filename or path in GetVBBSDbFileRecord");
  VBBSFileRecord record{};
  while (true) {
    if (!ReadRecordHere(handle, &record)) break;
    if (SameFileName(fileName, record.fileName)) break;
  }
  FinishReader(handle);
  return StoreRecord(record);
}

namespace {

// Replaces the record read last, after checking that the one stored there
// still carries fileName. Returns 0, or -1 when it does not.
int16_t ReplaceLastRecord(const char* path, char* fileName, const VBBSFileRecord& record) {
  const VBBSLibraryState& state = VBBSState();
  if (state.recordStart == -1) ReportVBBSError(-99, "Put failed, Offset -1L", "");
  int32_t start = state.recordStart;
  int16_t handle = OpenVBBSFile(path, kVBBSReadWrite);
  SeekVBBSFile(handle, start, 0);
  VBBSFileRecord stored{};
  ReadVBBSFile(handle, &stored, sizeof stored);
  if (!SameFileName(fileName, stored.fileName)) {
    CloseVBBSDb(handle);
    return -1;
  }
  SeekVBBSFile(handle, start, 0);
  WriteVBBSFile(handle, &record, sizeof record);
  CloseVBBSDb(handle);
  return 0;
}

}  // namespace

int16_t PutVBBSDbFileRecord(const char* dbName, char* fileName, VBBSFileRecord record,
                            int16_t mode) {
  char path[kVBBSMaxPath + 1];
  BuildDbFilePath(dbName, ".DAT", "Bad filename or path in PutVBBSDbFileRecord", path);
  switch (mode) {
    case 1:
    case 3: return ReplaceLastRecord(path, fileName, record);
    case 2: {
      VBBSFileRecord found = *GetVBBSDbFileRecord(dbName, fileName);
      // A search with keep open leaves the .DAT current; the replacement
      // opens its own handle, so close this one rather than lose it.
      CloseVBBSDb(0);
      if (!SameFileName(fileName, found.fileName)) return -2;
      return ReplaceLastRecord(path, fileName, record);
    }
    case 4: {
      int16_t handle = OpenVBBSFile(path, kVBBSAppend);
      WriteVBBSFile(handle, &record, sizeof record);
      CloseVBBSDb(handle);
      return 0;
    }
    default: ReportVBBSError(98, "Illegal call to PutVBBSDbFileRecord", "");
  }
}

std::vector<std::string> VBBSListedFileNames(const char* dbName) {
  std::vector<std::string> names;
  const std::vector<std::string> paths = VBBSDatabaseFilePaths(dbName);
  if (paths.empty()) return names;
  const int handle =
      platform::FileOpen(paths.front().c_str(), platform::kAccessRead | platform::kShareDenyNone);
  if (handle <= 0) return names;
  std::vector<VBBSFileRecord> block(64);
  for (;;) {
    const long got = platform::FileRead(handle, block.data(), block.size() * sizeof block[0]);
    if (got <= 0) break;
    const std::size_t records = static_cast<std::size_t>(got) / sizeof block[0];
    for (std::size_t i = 0; i < records; ++i) {
      if (block[i].status != 0) continue;
      const char* field = block[i].fileName;
      names.emplace_back(field, strnlen(field, sizeof block[i].fileName));
    }
    if (records < block.size()) break;
  }
  platform::FileClose(handle);
  return names;
}
