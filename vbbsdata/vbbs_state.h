// Library-internal state and helpers of the VBBS data library, shared by its
// source files. Not for callers: they use vbbsdata.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vbbsdata/vbbsdata.h"

// The one process-wide state of the library.
struct VBBSLibraryState {
  std::string mainDir;                  // as given; paths built from it must fit kVBBSMaxPath
  int16_t pathsLoaded = 0;              // nonzero once `paths` holds SYSPATHS.CFG
  VBBSPaths paths{};                    // the stored system paths
  int16_t keepOpen = 0;                 // nonzero: readers leave their file open
  uint16_t openFlags = kVBBSReadOnly;   // open mode of the readers
  int16_t currentHandle = 0;            // file left open by a reader; 0 = none
  int16_t lastHandle = 0;               // handle OpenVBBSFile returned last (0 once closed)
  std::string lastPath;                 // its path, whole, for error messages
  char lastDbPath[kVBBSMaxPath + 1] = {};  // ".DAT" opened last by the record readers
  int32_t recordStart = -1;             // start of the file record read last
  int32_t nextRecord = -1;              // position after it
  int32_t configPos = -1;               // DATABASE.CFG position after the entry read last
  alignas(8) unsigned char result[kVBBSResultSize] = {};  // the shared result buffer
};

// Returns the library state.
VBBSLibraryState& VBBSState();

// Joins dir (a fixed field of dirWidth bytes, or a NUL-terminated text when
// dirWidth is 0), name and ext into out with MakeFilePath. Returns false when
// MakeFilePath refuses or the path would exceed kVBBSMaxPath characters.
bool BuildVBBSPath(const char* dir, std::size_t dirWidth, const char* name, const char* ext,
                   char (&out)[kVBBSMaxPath + 1]);

// Returns the file position of handle; a failure ends the program as a failed
// seek does (-97).
int32_t TellVBBSFile(int16_t handle);

// Returns true when handle's position is at or past its end; when either
// cannot be taken, the program ends as a failed seek does (-97).
bool AtVBBSFileEnd(int16_t handle);

// Writes "<heading>: <system's reason>\n" on the error output for the failure
// just reported by the platform.
void WriteVBBSOpenFailure(const char* heading);

// Copies size bytes into the shared result buffer and returns it.
const void* StoreVBBSResult(const void* record, std::size_t size);
