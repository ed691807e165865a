#include "userxfer/user_file.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

namespace {

// Opens USERFILE.DAT for reading by itself. Returns a handle, or -1.
int OpenUserFile() {
  const std::string path = UserFilePath();
  if (path.empty()) return -1;
  return platform::FileOpen(path.c_str(), platform::kAccessRead | platform::kShareDenyNone);
}

// Returns true when the user file holds a user after the last one that a
// 16-bit user number can reach.
bool MoreUsersThanNumbers() {
  int handle = OpenUserFile();
  if (handle < 0) return false;
  char first = 0;
  bool more =
      platform::FileSeek(handle, int64_t{kHighestUserNumber} * sizeof(VBBSUserRecord), 0) >= 0 &&
      platform::FileRead(handle, &first, 1) == 1 && first != '\0';
  platform::FileClose(handle);
  return more;
}

// Returns the number of whole records after record emptyRecord, up to
// kHighestUserNumber, whose alias is not empty: the users a loop that ended
// at the empty alias of emptyRecord left behind. Returns 0 when emptyRecord
// is not (or no longer) a whole record with an empty alias: the loop then
// met the end of the file.
int UsersAfter(int emptyRecord) {
  int handle = OpenUserFile();
  if (handle < 0) return 0;
  int found = 0;
  std::vector<VBBSUserRecord> block(64);
  const long blockBytes = static_cast<long>(block.size() * sizeof block[0]);
  // The record itself first: when it is no whole record with an empty
  // alias now, the loop met the end of a file that has grown since, as on a
  // running board, and no user was left behind.
  bool gap =
      platform::FileSeek(handle, int64_t{emptyRecord - 1} * sizeof(VBBSUserRecord), 0) >= 0 &&
      platform::FileRead(handle, block.data(), sizeof block[0]) ==
          static_cast<long>(sizeof block[0]) &&
      block[0].alias[0] == '\0';
  for (int n = emptyRecord + 1; gap && n <= kHighestUserNumber;) {
    const long got = platform::FileRead(handle, block.data(), static_cast<std::size_t>(blockBytes));
    if (got <= 0) break;
    const long records = got / static_cast<long>(sizeof block[0]);
    for (long i = 0; i < records && n <= kHighestUserNumber; ++i, ++n) {
      if (block[static_cast<std::size_t>(i)].alias[0] != '\0') ++found;
    }
    gap = got == blockBytes;
  }
  platform::FileClose(handle);
  return found;
}

}  // namespace

std::string UserFilePath() {
  const VBBSPaths* paths = GetVBBSPaths();
  char dataPath[sizeof paths->dataPath + 1];
  texttools::CopyBounded(dataPath, std::string_view(paths->dataPath, sizeof paths->dataPath),
                         sizeof dataPath);
  char path[sizeof dataPath + 16];
  if (MakeFilePath(dataPath, "USERFILE.DAT", path) != 0) return "";
  return path;
}

const VBBSUserRecord* UserToConvert(int n, int* usersLeft) {
  *usersLeft = 0;
  if (n > kHighestUserNumber) {
    if (MoreUsersThanNumbers()) *usersLeft = -1;
    return nullptr;
  }
  const VBBSUserRecord* record = GetVBBSUser(static_cast<int16_t>(n));
  if (record->alias[0] != '\0') return record;
  *usersLeft = UsersAfter(n);
  return nullptr;
}

}  // namespace userxfer
