// Library-internal state and helpers of the VBBS data library, shared by its
// source files. Not for callers: they use vbbsdata.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vbbsdata/vbbs_records.h"

// Size of a block read ahead of the readers: the record readers read whole
// records from it, the long description reader whole descriptions.
constexpr std::size_t kVBBSReadAheadSize = 64 * 1024;

// Bytes of a kept-open file read ahead of its readers, and the position of
// its handle as the library's callers see it.
struct VBBSReadAhead {
  int16_t handle = 0;      // handle the block was read from; 0 = none
  int64_t start = 0;       // file position of data[0]
  std::size_t length = 0;  // bytes in data
  int64_t position = 0;    // where the handle's next read begins, for callers
  unsigned char data[kVBBSReadAheadSize];
};

// The one process-wide state of the library.
struct VBBSLibraryState {
  std::string mainDir;                     // as given; paths built from it must fit kVBBSMaxPath
  int16_t pathsLoaded = 0;                 // nonzero once `paths` holds SYSPATHS.CFG
  VBBSPaths paths{};                       // the stored system paths
  int16_t keepOpen = 0;                    // nonzero: readers leave their file open
  uint16_t openFlags = kVBBSReadOnly;      // open mode of the readers
  int16_t currentHandle = 0;               // file left open by a reader; 0 = none
  int16_t lastHandle = 0;                  // handle OpenVBBSFile returned last (0 once closed)
  std::string lastPath;                    // its path, whole, for error messages
  char lastDbPath[kVBBSMaxPath + 1] = {};  // ".DAT" opened last by the record readers
  int32_t recordStart = -1;                // start of the file record read last
  int32_t nextRecord = -1;                 // position after it
  int32_t configPos = -1;                  // DATABASE.CFG position after the entry read last
  alignas(8) unsigned char result[kVBBSResultSize] = {};  // the shared result buffer
  std::size_t resultLength = 0;           // bytes of it stored last; those after are zero
  VBBSReadAhead records;                  // records read ahead of the current handle
  int16_t binHandle = 0;                  // ".BIN" kept open while keep open is set; 0 = none
  char binPath[kVBBSMaxPath + 1] = {};    // its path
  char binDbName[kVBBSMaxPath + 1] = {};  // the database name it was opened for
  VBBSReadAhead bin;                      // long descriptions read ahead of binHandle
};

// Returns the library state.
VBBSLibraryState& VBBSState();

// Joins dir (a fixed field of dirWidth bytes, or a NUL-terminated text when
// dirWidth is 0), name and ext into out with MakeFilePath. When MakeFilePath
// refuses or the path would exceed kVBBSMaxPath characters (or name is
// null), ends the program with code and failure, the reader's "Bad filename
// or path" text.
void BuildVBBSPath(const char* dir, std::size_t dirWidth, const char* name, const char* ext,
                   int16_t code, const char* failure, char (&out)[kVBBSMaxPath + 1]);

// Returns the file position of handle as the readers left it; a failure ends
// the program as a failed seek does (-97).
int32_t TellVBBSFile(int16_t handle);

// Returns the size bytes at position at of handle where they lie in block,
// or nullptr when block does not hold them all.
inline const unsigned char* HeldInReadAhead(const VBBSReadAhead& block, int16_t handle, int64_t at,
                                            std::size_t size) {
  if (block.handle != handle || at < block.start ||
      at + static_cast<int64_t>(size) > block.start + static_cast<int64_t>(block.length)) {
    return nullptr;
  }
  return block.data + (at - block.start);
}

// Copies the size bytes at position at of handle into dest: from block when
// it holds them, else from a new block of up to blockSize bytes (at least
// size, at most kVBBSReadAheadSize) read at at. Returns false, dest
// untouched, when at lies at or past the end of the file. A failed seek ends
// the program with -97, a failed read or bytes cut short by the end of the
// file with -99; nothing is ever returned in part. Afterwards block.position
// is after the bytes (at when at the end).
bool ReadAheadAt(VBBSReadAhead& block, int16_t handle, int64_t at, void* dest, std::size_t size,
                 std::size_t blockSize);

// Returns the block size of a record reader for records of size bytes: as
// many whole records as a block holds while keep open is set, else one.
std::size_t RecordBlockSize(std::size_t size);

// Forgets every block read ahead of handle (all handles when handle is 0).
void DropReadAhead(int16_t handle);

// Closes the kept-open ".BIN" file, if any, and forgets its block.
void CloseVBBSBinFile();

// Writes "<heading>: <system's reason>\n" on the error output for the failure
// just reported by the platform.
void WriteVBBSOpenFailure(const char* heading);

// Returns the shared result buffer made ready for a result of size bytes,
// to be filled by the caller: every byte after size is zero.
void* VBBSResultFor(std::size_t size);

// Copies size bytes into the shared result buffer, zero after them, and
// returns it.
const void* StoreVBBSResult(const void* record, std::size_t size);
