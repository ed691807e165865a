// DOS names and paths of the conversion.
#include "areaxfer/dos_names.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "areaxfer/fixed_field.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbs_records.h"

namespace areaxfer {

void AddTrailingBackslash(char* path) {
  const std::size_t n = TrimmedLength(path, 30);
  path[n] = '\0';
  if (n == 0 || path[n - 1] != '\\') {
    path[n] = '\\';
    path[n + 1] = '\0';
  }
}

const char* MakeDownloadPath(const char* filePathField, const char* mainVBBSDir, char* drive,
                             char* downloadPath, std::string* cutFrom) {
  char field[sizeof(VBBSDbConfig::filePath) + 1];
  CopyField(filePathField, sizeof(VBBSDbConfig::filePath), field);
  const char* rest = field;
  drive[0] = '\0';
  if (field[0] != '\0' && field[1] == ':') {
    rest = field + 2;
    std::memcpy(drive, field, 2);
    drive[2] = '\0';
  } else if (mainVBBSDir[0] != '\0' && mainVBBSDir[1] == ':') {
    std::memcpy(drive, mainVBBSDir, 2);
    drive[2] = '\0';
  }
  // Drive, then directory, name and extension as they stand.
  char joined[2 + sizeof field];
  std::strcpy(joined, drive);
  std::strcat(joined, rest);
  if (cutFrom != nullptr) {
    // The path as it stands, its trailing blanks and one backslash aside.
    std::size_t length = TrimmedLength(joined, sizeof joined - 1);
    if (length > 0 && joined[length - 1] == '\\') --length;
    cutFrom->clear();
    if (length > kDownloadPathField) cutFrom->assign(joined, length).push_back('\\');
  }
  AddTrailingBackslash(joined);
  texttools::CopyBounded(downloadPath, joined, kDownloadPathSize);
  return downloadPath;
}

bool IsSafeDatabaseName(const char* name) {
  // The file name is the name up to its first blank.
  const std::size_t length = std::strcspn(name, " ");
  if (length == 0) return false;
  std::size_t dot = length;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '.') {
      if (dot != length) return false;  // a second dot
      dot = i;
      continue;
    }
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c < 0x80 && std::strchr("!#$%&'()-@^_`{}~", c) == nullptr) return false;
  }
  // A name of one to eight characters, and an extension of one to three.
  if (dot == 0 || dot > 8 || (dot < length && (length - dot - 1 == 0 || length - dot - 1 > 3))) {
    return false;
  }
  // DOS opens its devices under these names, whatever the extension.
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* device : kDevices) {
    if (texttools::EqualNoCase(std::string_view(name, dot), device)) return false;
  }
  return true;
}
std::string DirFileName(const char* name) {
  std::string fileName(name, std::strcspn(name, " "));
  for (char& c : fileName) c = texttools::UpperAscii(c);
  return fileName;
}

bool MakeDirFilePath(const char* dirListPath, const char* name, char* dirPath) {
  const bool safe = IsSafeDatabaseName(name) &&
                    MakeFilePathLength(dirListPath, name) < static_cast<int>(kDirPathSize) &&
                    MakeFilePath(dirListPath, name, dirPath) == 0;
  if (!safe) {
    // Shown as given; such a name is never used as a file name.
    std::snprintf(dirPath, kDirPathSize, "%s\\%s", dirListPath, name);
  }
  return safe;
}

}  // namespace areaxfer
