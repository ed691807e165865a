// The common layer of the VBBS data library: its state, set-up, guarded file
// access, the error line that ends the program, and the system paths and
// main configuration readers.
#include "vbbsdata/vbbsdata.h"

#include <cstring>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbs_helpers.h"
#include "vbbsdata/vbbs_state.h"

VBBSLibraryState& VBBSState() {
  static VBBSLibraryState state;
  return state;
}

std::string VBBSFieldText(const char* field, std::size_t width) {
  return std::string(texttools::TrimTrailingSpaces(texttools::FieldText(field, width)));
}

const char* VBBSUserExtra(const VBBSUserRecord& user, int n) {
  long offset = VBBSUserExtraOffset(n);
  if (offset < 0) return nullptr;
  return reinterpret_cast<const char*>(&user) + offset;
}

namespace {

// Builds dir (a fixed field of dirWidth bytes, or a text when dirWidth is
// 0), name and ext into out. Returns false when the path is refused or
// longer than kVBBSMaxPath characters.
bool MakeVBBSPath(const char* dir, std::size_t dirWidth, const char* name, const char* ext,
                  char (&out)[kVBBSMaxPath + 1]) {
  if (name == nullptr) return false;
  // A fixed field need not hold a NUL: copy it into a terminated text first.
  // MakeFilePath stops at the first blank, and a longer text than the copy
  // holds makes a path far beyond kVBBSMaxPath either way.
  char field[256];
  const char* dirText = dir;
  if (dirWidth != 0) {
    std::string_view text =
        texttools::FieldText(dir, dirWidth < sizeof field ? dirWidth : sizeof field - 1);
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    dirText = field;
  }
  int length = MakeFilePathLength(dirText, name);
  std::size_t extLength = std::strlen(ext);
  if (length < 0 || static_cast<std::size_t>(length) + extLength > kVBBSMaxPath ||
      MakeFilePath(dirText, name, out) != 0) {
    return false;
  }
  std::memcpy(out + length, ext, extLength + 1);
  return true;
}

// Appends the path built as MakeVBBSPath does to paths, when it can be built.
void AddVBBSPath(std::vector<std::string>* paths, const char* dir, std::size_t dirWidth,
                 const char* name, const char* ext) {
  char path[kVBBSMaxPath + 1];
  if (MakeVBBSPath(dir, dirWidth, name, ext, path)) paths->push_back(path);
}

}  // namespace

void BuildVBBSPath(const char* dir, std::size_t dirWidth, const char* name, const char* ext,
                   int16_t code, const char* failure, char (&out)[kVBBSMaxPath + 1]) {
  if (!MakeVBBSPath(dir, dirWidth, name, ext, out)) ReportVBBSError(code, failure, "");
}

std::vector<std::string> VBBSSystemFilePaths() {
  const VBBSLibraryState& state = VBBSState();
  std::vector<std::string> paths;
  for (const char* name : {"SYSPATHS.CFG", "DATABASE.CFG", "DBGROUP.CFG"}) {
    AddVBBSPath(&paths, state.mainDir.c_str(), 0, name, "");
  }
  if (state.pathsLoaded != 0) {
    AddVBBSPath(&paths, state.paths.dataPath, sizeof state.paths.dataPath, "USERFILE.DAT", "");
  }
  return paths;
}

std::vector<std::string> VBBSDatabaseFilePaths(const char* dbName) {
  const VBBSPaths& dirs = VBBSState().paths;
  std::vector<std::string> paths;
  for (const char* ext : {".DAT", ".BIN"}) {
    AddVBBSPath(&paths, dirs.databasePath, sizeof dirs.databasePath, dbName, ext);
  }
  return paths;
}

void WriteVBBSOpenFailure(const char* heading) {
  std::string reason = platform::LastSystemErrorText();
  platform::ConsoleFlush();
  platform::ErrorWrite(heading);
  platform::ErrorWrite(": ");
  platform::ErrorWrite(reason.c_str());
  platform::ErrorWrite("\n");
}

void* VBBSResultFor(std::size_t size) {
  VBBSLibraryState& state = VBBSState();
  // Only what the result before left after size is cleared.
  if (state.resultLength > size) std::memset(state.result + size, 0, state.resultLength - size);
  state.resultLength = size;
  return state.result;
}

const void* StoreVBBSResult(const void* record, std::size_t size) {
  return std::memcpy(VBBSResultFor(size), record, size);
}

int16_t SetVBBSMainDir(const char* mainDir) {
  VBBSLibraryState& state = VBBSState();
  DropReadAhead(0);
  CloseVBBSBinFile();
  state.pathsLoaded = 0;
  state.mainDir = mainDir != nullptr ? mainDir : "";
  state.paths = *GetVBBSPaths();
  state.pathsLoaded = 1;
  state.openFlags = kVBBSReadOnly;
  state.keepOpen = 0;
  state.currentHandle = 0;
  return 0;
}

void SetVBBSAccessMode(int16_t keepOpen, uint16_t openFlags) {
  VBBSLibraryState& state = VBBSState();
  state.keepOpen = keepOpen;
  state.openFlags = openFlags;
}

KeepVBBSFilesOpen::KeepVBBSFilesOpen(uint16_t openFlags)
    : previousKeepOpen_(VBBSState().keepOpen), previousOpenFlags_(VBBSState().openFlags) {
  SetVBBSAccessMode(1, openFlags);
}

KeepVBBSFilesOpen::~KeepVBBSFilesOpen() {
  CloseVBBSDb(0);
  SetVBBSAccessMode(previousKeepOpen_, previousOpenFlags_);
}

int16_t OpenVBBSFile(const char* path, uint16_t openFlags) {
  VBBSLibraryState& state = VBBSState();
  int access = openFlags == kVBBSReadWrite ? platform::kAccessReadWrite
               : openFlags == kVBBSAppend  ? platform::kAccessWrite
                                           : platform::kAccessRead;
  int handle = platform::FileOpen(path, access | platform::kShareDenyNone);
  if (handle > 0 && openFlags == kVBBSAppend && platform::FileSeek(handle, 0, 2) < 0) {
    platform::FileClose(handle);
    handle = -1;
  }
  if (handle <= 0) {
    WriteVBBSOpenFailure("File Open Error :\n");
    ReportVBBSError(-99, "Opening File: ", path);
  }
  state.lastHandle = static_cast<int16_t>(handle);
  state.lastPath = path;
  state.currentHandle = static_cast<int16_t>(handle);
  return static_cast<int16_t>(handle);
}

namespace {

// Builds "<prefix><last opened path>" when handle is the last opened one,
// else "<prefix><unknown>".
std::string NameHandle(int16_t handle, const char* prefix, const char* unknown) {
  const VBBSLibraryState& state = VBBSState();
  if (handle != 0 && handle == state.lastHandle) return std::string(prefix) + state.lastPath;
  return unknown;
}

}  // namespace

namespace {

[[noreturn]] void ReportReadFailure(int16_t handle) {
  ReportVBBSError(-99, NameHandle(handle, "Reading from: ", "Reading File: Unknown").c_str(), " ");
}

[[noreturn]] void ReportSeekFailure(int16_t handle) {
  ReportVBBSError(
      -97, NameHandle(handle, "Seeking record in: ", "Seeking record in: Unknown").c_str(), "");
}

// Before handle is used directly: puts its file position where the readers
// left it and forgets its block.
void SettleReadAhead(int16_t handle) {
  VBBSReadAhead& block = VBBSState().records;
  if (handle == 0 || block.handle != handle) return;
  DropReadAhead(handle);
  if (platform::FileSeek(handle, block.position, 0) < 0) ReportSeekFailure(handle);
}

}  // namespace

uint16_t ReadVBBSFile(int16_t handle, void* buffer, uint16_t count) {
  SettleReadAhead(handle);
  long n = platform::FileRead(handle, buffer, count);
  if (n == 0) return 0;
  if (n == count) return count;
  ReportReadFailure(handle);
}

uint16_t WriteVBBSFile(int16_t handle, const void* buffer, uint16_t count) {
  SettleReadAhead(handle);
  // What is written may lie inside a block read ahead of another handle.
  DropReadAhead(0);
  long n = platform::FileWrite(handle, buffer, count);
  if (n == count) return count;
  ReportVBBSError(-99, NameHandle(handle, "Writing to: ", "Writing to: Unknown").c_str(), "");
}

void SeekVBBSFile(int16_t handle, int32_t offset, int16_t origin) {
  if (origin == 1) {
    SettleReadAhead(handle);
  } else {
    DropReadAhead(handle);
  }
  if (platform::FileSeek(handle, offset, origin) < 0) ReportSeekFailure(handle);
}

int32_t TellVBBSFile(int16_t handle) {
  const VBBSReadAhead& block = VBBSState().records;
  int64_t position =
      handle != 0 && block.handle == handle ? block.position : platform::FileSeek(handle, 0, 1);
  if (position < 0 || position > INT32_MAX) ReportSeekFailure(handle);
  return static_cast<int32_t>(position);
}

bool ReadAheadAt(VBBSReadAhead& block, int16_t handle, int64_t at, void* dest, std::size_t size,
                 std::size_t blockSize) {
  const unsigned char* held = HeldInReadAhead(block, handle, at, size);
  if (held == nullptr) {
    // A new block from at on: the file is read again where the last one
    // ended, so what another program appended since is seen.
    block.handle = 0;
    if (platform::FileSeek(handle, at, 0) < 0) ReportSeekFailure(handle);
    if (blockSize < size) blockSize = size;
    if (blockSize > sizeof block.data) blockSize = sizeof block.data;
    long n = platform::FileRead(handle, block.data, blockSize);
    // A part of the bytes, as when a record is still being written, is a
    // failed read: never handed out torn.
    if (n < 0 || (n > 0 && static_cast<std::size_t>(n) < size)) ReportReadFailure(handle);
    block.handle = handle;
    block.start = at;
    block.length = static_cast<std::size_t>(n);
    block.position = at + n;
    if (n == 0) return false;
    held = block.data;
  }
  std::memcpy(dest, held, size);
  block.position = at + static_cast<int64_t>(size);
  return true;
}

std::size_t RecordBlockSize(std::size_t size) {
  if (VBBSState().keepOpen == 0) return size;
  return kVBBSReadAheadSize / size * size;
}

void DropReadAhead(int16_t handle) {
  VBBSLibraryState& state = VBBSState();
  for (VBBSReadAhead* block : {&state.records, &state.bin}) {
    if (handle == 0 || block->handle == handle) block->handle = 0;
  }
}

void CloseVBBSBinFile() {
  VBBSLibraryState& state = VBBSState();
  if (state.binHandle == 0) return;
  DropReadAhead(state.binHandle);
  platform::FileClose(state.binHandle);
  state.binHandle = 0;
  state.binPath[0] = '\0';
}

void CloseVBBSDb(int16_t handle) {
  VBBSLibraryState& state = VBBSState();
  int16_t target = handle != 0 ? handle : state.currentHandle;
  if (target != 0) {
    DropReadAhead(target);
    platform::FileClose(target);
    // A later handle with the same number must not be named after this file.
    if (target == state.lastHandle) state.lastHandle = 0;
  }
  state.currentHandle = 0;
  // The long descriptions are kept open for as long as the records are.
  CloseVBBSBinFile();
}

void ReportVBBSError(int16_t code, const char* text1, const char* text2) {
  platform::ConsolePrintf("\n *** Error %i, %s %s *** \n", code, text1 != nullptr ? text1 : "",
                          text2 != nullptr ? text2 : "");
  platform::ConsoleFlush();
  WaitSeconds(4);
  platform::ExitProgram(code & 0xFF);
}

// SYSPATHS.CFG: the first 360 bytes, one VBBSPaths record.
//   0   80  reserved
//   80  200 dataPath      directory of USERFILE.DAT, NUL-ended
//   280 80  databasePath  directory of the databases' .DAT/.BIN, NUL-ended
// An empty file gives empty paths; bytes after the first 360 are ignored.
const VBBSPaths* GetVBBSPaths() {
  VBBSLibraryState& state = VBBSState();
  if (state.pathsLoaded != 0) {
    return static_cast<const VBBSPaths*>(StoreVBBSResult(&state.paths, sizeof state.paths));
  }
  char path[kVBBSMaxPath + 1];
  BuildVBBSPath(state.mainDir.c_str(), 0, "SYSPATHS.CFG", "", -11,
                "Bad filename or path in GetVBBSPaths", path);
  int16_t handle = OpenVBBSFile(path, kVBBSReadOnly);
  VBBSPaths paths{};
  ReadVBBSFile(handle, &paths, sizeof paths);
  CloseVBBSDb(handle);
  return static_cast<const VBBSPaths*>(StoreVBBSResult(&paths, sizeof paths));
}

// MAIN.CFG: the first 362 bytes, taken as they are.
const VBBSMainConfig* GetVBBSMainConfig() {
  VBBSLibraryState& state = VBBSState();
  char path[kVBBSMaxPath + 1];
  BuildVBBSPath(state.mainDir.c_str(), 0, "MAIN.CFG", "", -99,
                "Bad filename or path in GetVBBSDbFileRecord", path);
  int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareCompat);
  if (handle <= 0) ReportVBBSError(-1, "Opening Main Configuration file", "");
  VBBSMainConfig config{};
  long n = platform::FileRead(handle, &config, sizeof config);
  if (n != static_cast<long>(sizeof config)) {
    platform::FileClose(handle);
    ReportVBBSError(-2, "Reading Main Configuration file", "");
  }
  platform::FileClose(handle);
  return static_cast<const VBBSMainConfig*>(StoreVBBSResult(&config, sizeof config));
}
