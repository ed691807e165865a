// The user file of the VBBS data library.
#include <cstring>

#include "vbbsdata/vbbs_state.h"
#include "vbbsdata/vbbsdata.h"

// USERFILE.DAT: no header, VBBSUserRecord entries of 1048 bytes back to back;
// user n begins at (n - 1) * 1048. At or past the end of the file the result
// is an all-zero record.
const VBBSUserRecord* GetVBBSUser(int16_t userNumber) {
  VBBSLibraryState& state = VBBSState();
  int16_t handle = state.currentHandle;
  if (handle == 0) {
    char path[kVBBSMaxPath + 1];
    BuildVBBSPath(state.paths.dataPath, sizeof state.paths.dataPath, "USERFILE.DAT", "", -99,
                  "Bad filename or path in GetVBBSUser", path);
    handle = OpenVBBSFile(path, state.openFlags);
  }
  const int64_t at = (int64_t{userNumber} - 1) * static_cast<int64_t>(sizeof(VBBSUserRecord));
  VBBSUserRecord user{};  // stays all zero at or past the end of the file
  ReadAheadAt(state.records, handle, at, &user, sizeof user, RecordBlockSize(sizeof user));
  if (state.keepOpen == 0) CloseVBBSDb(handle);
  return static_cast<const VBBSUserRecord*>(StoreVBBSResult(&user, sizeof user));
}
