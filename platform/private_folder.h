// A folder that only this process uses, made inside a folder that others may
// share (a scratch directory): an unpredictable name, mode 0700, and every
// later use goes through its open descriptor, so that no link planted by
// someone else is ever followed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// One private folder; handle is -1 while there is none.
struct PrivateFolder {
  int parentHandle = -1;  // the folder it lies in
  int handle = -1;        // the folder itself
  std::string name;       // its name inside the parent
  std::string hostPath;   // its host path, for outside programs
};

// Returns the names of the entries of the folder open at handle, but "."
// and "..", in the order the file system gives them.
std::vector<std::string> FolderEntryNames(int handle);

// Makes a new private folder inside the folder at dosParent (a link at
// dosParent itself is followed, none below). Returns 0, or -1 when it cannot
// be made (folder left without a handle).
int MakePrivateFolder(const char* dosParent, PrivateFolder* folder);

// Makes a new private folder inside the host folder parentHost, as
// MakePrivateFolder does. Returns 0, or -1 when it cannot be made.
int MakeHostPrivateFolder(const std::string& parentHost, PrivateFolder* folder);

// Reads at most size bytes of the regular file name (found without regard
// to case) inside the folder into buffer; a link, a FIFO, a device or a
// folder of that name is never opened. Returns the bytes read, or -1 when
// there is no such regular file.
long ReadPrivateFile(const PrivateFolder& folder, const char* name, void* buffer, std::size_t size);

// Deletes everything inside the folder, folders below included; links are
// deleted, never followed.
void EmptyPrivateFolder(const PrivateFolder& folder);

// Empties and removes the folder and closes its handles; does nothing when
// there is none.
void RemovePrivateFolder(PrivateFolder* folder);

}  // namespace platform
