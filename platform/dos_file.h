// DOS file services over POSIX: handles, access and sharing modes, and the
// DOS extended error of the last failure.
//
// Handles are small positive integers (never 0, so 0 can mean "no handle").
// Sharing is emulated with flock(2): deny-none takes a shared lock, deny-all
// (and deny-write/deny-read) an exclusive one, both non-blocking; a conflict
// fails with DOS error 32 "Sharing violation", suggested action 2 (retry
// after a delay). An exclusive lock also puts a record lock (fcntl) on the
// file, which names the process holding it (FileLockHolder).
//
// Only regular files are ever opened: every open is non-blocking, so a FIFO
// in a file's place never stops a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// DOS open mode bits: access in bits 0-1, sharing in bits 4-6.
constexpr int kAccessRead = 0x00;
constexpr int kAccessWrite = 0x01;
constexpr int kAccessReadWrite = 0x02;
constexpr int kShareCompat = 0x00;
constexpr int kShareDenyAll = 0x10;
constexpr int kShareDenyWrite = 0x20;
constexpr int kShareDenyRead = 0x30;
constexpr int kShareDenyNone = 0x40;
constexpr int kNoInherit = 0x80;

// DOS extended error classes, suggested actions and loci, as function 59h
// gives them.
inline constexpr int kDosClassOutOfResource = 1;
inline constexpr int kDosClassAuthorization = 3;
inline constexpr int kDosClassAppError = 7;
inline constexpr int kDosClassNotFound = 8;
inline constexpr int kDosClassLocked = 10;
inline constexpr int kDosClassMedia = 11;
inline constexpr int kDosClassUnknown = 13;
inline constexpr int kDosActionRetry = 1;
inline constexpr int kDosActionRetryAfterDelay = 2;
inline constexpr int kDosActionAskUser = 3;
inline constexpr int kDosActionAbort = 4;
inline constexpr int kDosLocusUnknown = 1;
inline constexpr int kDosLocusBlockDevice = 2;

// DOS extended error information (function 59h).
struct DosError {
  int code = 0;      // extended error code (2 not found, 5 access denied, ...)
  int errClass = 0;  // error class
  int action = 0;    // suggested action: 1 retry, 2 retry after delay, 3 ask user, ...
  int locus = 0;     // 1 unknown, 2 block device, 4 serial, ...
};

// Returns the extended error of the most recent failed call of this layer.
const DosError& LastDosError();

// Returns the host system's text for the most recent failure (strerror).
const char* LastSystemErrorText();

// Opens an existing regular file (a link to one is followed) with a DOS
// open mode, without ever blocking: a FIFO or a directory is refused with
// DOS error 5, and so is a device opened for reading (a device opened for
// writing only is opened). Returns a handle, or -1.
int FileOpen(const char* dosPath, int mode);

// Opens an existing regular file (a link to one is followed) for reading
// with deny-none sharing, as FileOpen does. Returns a handle, or -1.
int FileOpenRegular(const char* dosPath);

// Makes the output file anew (whatever the case of an existing name) and
// opens it read/write with the given sharing. An existing regular file is
// locked first with that sharing (DOS error 32 when another program holds
// it; heldHandle, when not 0, is this run's own handle of it, which counts
// as that lock), then replaced by a new file of its mode, so that another
// name of it (a hard link) keeps its bytes. A symbolic link, a FIFO, a
// device or a folder in the file's place is never opened: the call fails
// with DOS error 5 and it stays untouched. Returns a handle or -1.
int FileCreate(const char* dosPath, int sharing = kShareDenyNone, int heldHandle = 0);

// As FileCreate, but the file is cut to nothing in place and a link in its
// place to a regular file is followed: for the files of an installation
// that may keep them as links on purpose (the PCBoard library's files). A
// link that points nowhere is not followed (DOS error 5). Returns a handle
// or -1.
int FileCreateThroughLink(const char* dosPath, int sharing = kShareDenyNone);

// Opens a regular file for writing at the end, creating it when missing (as
// FileCreateThroughLink treats a link). Returns a handle or -1.
int FileOpenAppend(const char* dosPath, int sharing = kShareDenyNone);

// Opens a list file the run updates (DIR.LST, DLPATH.LST) for reading and
// writing, locked exclusively until it is closed: through a link to an
// existing regular file, or made when missing (*created then says so; never
// through a link that points nowhere). Returns a handle, or -1: DOS error 5
// for anything but a regular file, 32 when another program holds it.
int FileOpenList(const char* dosPath, bool* created);

// Empties the file open at handle in place (through a link it was opened
// by), as creating it anew would: the create call of a list the run
// replaces. Returns 0 or -1.
int FileReplaceContents(int handle);

// Returns the process id of another process that holds the file at dosPath
// locked with this layer's exclusive sharing, or 0 when none is known.
long FileLockHolder(const char* dosPath);

// Returns who holds the file at dosPath locked, for messages: "process n",
// or "another program" when FileLockHolder knows none.
std::string FileHolderName(const char* dosPath);

// Reads up to count bytes. Returns the bytes read (0 at end of file) or -1.
long FileRead(int handle, void* buffer, std::size_t count);

// Writes count bytes. Returns the bytes written; fewer than count means the
// medium is full. Returns -1 on any other failure.
long FileWrite(int handle, const void* buffer, std::size_t count);

// Moves the file position (whence 0 start, 1 current, 2 end).
// Returns the new position, or -1.
int64_t FileSeek(int handle, int64_t offset, int whence);

// Returns the file's length in bytes, or -1.
int64_t FileLength(int handle);

// Cuts the file to length bytes (or extends it with zeros) and puts the file
// position there; a handle opened for appending writes at the new end next.
// Returns 0 or -1.
int FileTruncate(int handle, int64_t length);

// Duplicates a handle. Returns the new handle or -1.
int FileDup(int handle);

// Flushes the file to the medium. Returns 0 or -1.
int FileCommit(int handle);

// Closes a handle. Returns 0 or -1.
int FileClose(int handle);

// Returns true when a file or directory exists at dosPath (find-first).
bool PathExists(const char* dosPath);

// Returns true when dosPath names an existing directory.
bool IsDirectory(const char* dosPath);

// Returns true when dosPath names an existing regular file (a link to one
// counts); a FIFO, a device or a directory does not.
bool IsRegularFile(const char* dosPath);

// Returns true when dosPath names a symbolic link (whether or not what it
// points to exists): FileCreate refuses to create a file through one.
bool IsLink(const char* dosPath);

// Deletes a file. Returns 0 or -1.
int FileDelete(const char* dosPath);

// Makes one directory level. Returns 0 or -1.
int DirMake(const char* dosPath);

// Removes an empty directory. Returns 0 or -1.
int DirRemove(const char* dosPath);

}  // namespace platform
