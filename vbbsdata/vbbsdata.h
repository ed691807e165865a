// The VBBS data library: guarded access to the data files of an installed
// VBBS system, read in place while VBBS may be running; the layouts of the
// records it reads come with it from vbbs_records.h.
//
// No operation returns an error: every failure prints
//   "\n *** Error %i, %s %s *** \n"
// on standard output, waits four seconds and ends the program with the code
// as exit status (its low 8 bits: -99 ends with 157). Readers return their
// record in one shared result buffer of 1048 bytes, or (the next file record
// of a kept-open database) where it lies in the library's read-ahead block;
// either way it is valid until the next reader call, and callers copy what
// they keep.
//
// The library keeps one current handle for all its files. While keep open is
// set, a reader that honours it (GetNextVBBSDbConfig, the file record readers,
// GetVBBSUser) reads whatever file that handle is; call CloseVBBSDb(0) before
// turning to another file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vbbsdata/vbbs_records.h"

// Returns the 12 bytes of Extra n of a user record, or nullptr when n is
// outside 1..53.
const char* VBBSUserExtra(const VBBSUserRecord& user, int n);

// Text of a fixed-width field: up to its first NUL or the end of the field,
// trailing blanks removed. Returns the text.
std::string VBBSFieldText(const char* field, std::size_t width);

// Returns the text of a fixed-width char array field (as VBBSFieldText).
template <std::size_t N>
std::string VBBSFieldText(const char (&field)[N]) {
  return VBBSFieldText(field, N);
}

// --- Set-up, guarded file access and the single way of failing ---

// Stores the VBBS main directory and loads "SYSPATHS.CFG" from it; sets keep
// open off, read-only mode, no current handle. Returns 0 (failures end the
// program).
int16_t SetVBBSMainDir(const char* mainDir);

// Sets keep open (nonzero: readers leave their file open as current handle)
// and the open mode (kVBBSReadOnly, kVBBSReadWrite, kVBBSAppend) for the
// following reader calls.
void SetVBBSAccessMode(int16_t keepOpen, uint16_t openFlags);

// Keeps the readers' files open (keep open set, in the open mode given) for
// its lifetime; at its end closes the current handle (CloseVBBSDb(0)) and
// puts back the keep open and open mode that were set before it.
class KeepVBBSFilesOpen {
 public:
  explicit KeepVBBSFilesOpen(uint16_t openFlags);
  ~KeepVBBSFilesOpen();
  KeepVBBSFilesOpen(const KeepVBBSFilesOpen&) = delete;
  KeepVBBSFilesOpen& operator=(const KeepVBBSFilesOpen&) = delete;

 private:
  int16_t previousKeepOpen_;
  uint16_t previousOpenFlags_;
};

// Opens an existing file in a library open mode with deny-none sharing and
// makes it the current and last opened file. Returns its handle; a failure
// ends the program with -99 "Opening File: " and the path.
int16_t OpenVBBSFile(const char* path, uint16_t openFlags);

// Reads count bytes. Returns count, or 0 at end of file; a short or failed
// read ends the program with -99 "Reading from: <path>".
uint16_t ReadVBBSFile(int16_t handle, void* buffer, uint16_t count);

// Writes count bytes. Returns count; a short or failed write ends the program
// with -99 "Writing to: <path>".
uint16_t WriteVBBSFile(int16_t handle, const void* buffer, uint16_t count);

// Moves the file position (origin 0 start, 1 current, 2 end); a failure ends
// the program with -97 "Seeking record in: <path>".
void SeekVBBSFile(int16_t handle, int32_t offset, int16_t origin);

// Closes handle, or the current handle when handle is 0; afterwards there is
// no current handle.
void CloseVBBSDb(int16_t handle);

// Prints "\n *** Error <code>, <text1> <text2> *** \n", waits four seconds
// and ends the program with code as exit status. Does not return.
[[noreturn]] void ReportVBBSError(int16_t code, const char* text1, const char* text2);

// Returns the DOS paths of the system files the library reads from the main
// directory (SYSPATHS.CFG, DATABASE.CFG, DBGROUP.CFG) and, once
// SetVBBSMainDir has loaded the system paths, USERFILE.DAT; a path that
// cannot be built is left out.
std::vector<std::string> VBBSSystemFilePaths();

// Returns the DOS paths of database dbName's ".DAT" and ".BIN" as the
// readers build them; a path that cannot be built is left out.
std::vector<std::string> VBBSDatabaseFilePaths(const char* dbName);

// Returns the file name fields (up to their first NUL, at most 96 bytes)
// of the listed records (status 0) of database dbName's ".DAT", read
// without ending the program: a file that cannot be opened or read gives
// the names read before.
std::vector<std::string> VBBSListedFileNames(const char* dbName);

// --- File database configuration ---

// Returns the next entry of "DATABASE.CFG" in the shared result buffer, or
// 131 zero bytes after the last one; the call after that starts again with
// the first entry. Honours keep open, open mode and current handle.
const VBBSDbConfig* GetNextVBBSDbConfig();

// Returns the type letter of the first "DBGROUP.CFG" entry for group, or 0
// when there is none. Reads the file anew on each call, up to that entry.
char GetDBType(char group);

// --- File database records ---

// Returns the first record of database dbName's ".DAT" (or, with a current
// handle, the record at its position), or 582 zero bytes when there is none.
const VBBSFileRecord* GetVBBSDbFirstFileRecord(const char* dbName);

// Returns the record after the one read last, or 582 zero bytes at the end.
// Called with no record read (or after the end) it ends the program with 90.
const VBBSFileRecord* GetVBBSDbNextFileRecord();

// Returns the number of whole records in database dbName's ".DAT"; 0 when the
// file cannot be opened.
int32_t GetVBBSDbRecordCount(const char* dbName);

// Reads the length - 1 bytes of a long description at offset of database
// dbName's ".BIN" into dest as they are; nothing for a length below 2, and
// length - 1 NUL bytes for an offset at or past the end of the file. dest
// must hold length - 1 bytes: callers bound a record's binLength to their
// buffer first. Returns 0.
int16_t GetVBBSDbBinRecord(const char* dbName, char* dest, uint16_t length, int32_t offset);

// Returns the first record whose fileName equals fileName (without regard to
// case), searching from the position of a kept-open file or else from the
// start, or 582 zero bytes. Cuts fileName and the found name at their first
// space, in place.
const VBBSFileRecord* GetVBBSDbFileRecord(const char* dbName, char* fileName);

// Writes record into database dbName's ".DAT": mode 1 and 3 replace the
// record read last, 2 finds fileName and replaces it, 4 appends; any other
// mode ends the program with 98. Returns 0 done, -1 the record at the
// position no longer carries fileName, -2 no record of that name. Leaves no
// current handle.
int16_t PutVBBSDbFileRecord(const char* dbName, char* fileName, VBBSFileRecord record,
                            int16_t mode);

// --- User file ---

// Returns user userNumber (1, 2, ...) of "USERFILE.DAT", or 1048 zero bytes
// when the record would begin at or past the end of the file. Honours keep
// open, open mode and current handle.
const VBBSUserRecord* GetVBBSUser(int16_t userNumber);

// --- System paths and main configuration ---

// Returns the system paths: the stored record once SetVBBSMainDir has loaded
// it, else the first 360 bytes of "SYSPATHS.CFG" (all zero for an empty file).
const VBBSPaths* GetVBBSPaths();

// Returns the first 362 bytes of "MAIN.CFG" of the main directory.
const VBBSMainConfig* GetVBBSMainConfig();
