// DOS paths on a POSIX host.
//
// A DOS-era installation lives in ordinary host folders. A drive letter X:
// maps to the folder named by the environment variable SYSMIG_DRIVE_X; a path
// without a drive is on the current drive (the mapped drive whose folder holds
// the working directory, else the host file system with "\" as its root).
// '\' and '/' both separate components, and each component is found without
// regard to case when the exact name is missing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform {

// Maps dosPath to a host path in *hostPath. Returns 0, or the DOS error code
// of the failure: 15 (invalid drive) for a drive letter without a mapping,
// 3 (path not found) for an empty path. Components that exist in another case
// are replaced by the host's spelling; missing ones keep the given text, so a
// new file keeps the case it was given.
int MapDosPath(const char* dosPath, std::string* hostPath);

// The names of the host folders in which a component was looked up without
// regard to case: each folder is read once into a table by upper-cased name,
// so that a board copied with names of other case costs one read of each
// folder, not one per lookup. A table is read again when the folder's
// modification time has moved on (another program made or removed a name),
// and dropped when this run makes or removes a name in it.
struct FolderNameTables {
  struct Folder {
    std::unordered_map<std::string, std::string> names;  // upper-cased name -> the host's name
    int64_t modified = 0;  // the folder's modification time (ns) when it was read
  };
  std::unordered_map<std::string, Folder> folders;  // by the folder's host path
};

// Returns the run's folder name tables.
FolderNameTables& FolderNames();

// Drops the table of the folder holding hostPath (a name in it was made or
// removed by this run).
void ForgetFolderNames(const std::string& hostPath);

// Returns the current drive letter (upper case), or 0 when the working
// directory lies in no mapped drive.
char CurrentDrive();

}  // namespace platform
