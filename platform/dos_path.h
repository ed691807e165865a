// DOS paths on a POSIX host.
//
// A DOS-era installation lives in ordinary host folders. A drive letter X:
// maps to the folder named by the environment variable SYSMIG_DRIVE_X; a path
// without a drive is on the current drive (the mapped drive whose folder holds
// the working directory, else the host file system with "\" as its root).
// '\' and '/' both separate components, and each component is found without
// regard to case when the exact name is missing.
#pragma once

#include <string>

namespace platform {

// Maps dosPath to a host path in *hostPath. Returns 0, or the DOS error code
// of the failure: 15 (invalid drive) for a drive letter without a mapping,
// 3 (path not found) for an empty path. Components that exist in another case
// are replaced by the host's spelling; missing ones keep the given text, so a
// new file keeps the case it was given.
int MapDosPath(const char* dosPath, std::string* hostPath);

// Returns the current drive letter (upper case), or 0 when the working
// directory lies in no mapped drive.
char CurrentDrive();

}  // namespace platform
