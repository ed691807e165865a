// The databases a run would convert, worked out before it converts any.
#include "areaxfer/planned_databases.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "areaxfer/converter_switches.h"
#include "areaxfer/fixed_field.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

// Returns true when the /DIR= filter lets the database name (8 characters
// at most) through.
bool PassesNameFilter(const ConverterSettings& settings, const char* name) {
  return !FiltersByName(settings) ||
         texttools::StartsWithNoCase(settings.DirFilter,
                                     std::string_view(name, TrimmedLength(name, 8)));
}

std::vector<QualifyingDatabase> QualifyingDatabases(const ConverterSettings& settings,
                                                    bool* limitReached) {
  std::vector<QualifyingDatabase> databases;
  int qualifying = 0;
  // A whole round of the configuration: the next call starts at its first
  // entry again, where the conversion begins.
  for (;;) {
    QualifyingDatabase database;
    VBBSDbConfig& config = database.config;
    std::memcpy(&config, GetNextVBBSDbConfig(), sizeof config);
    if (config.name[0] == '\0') break;
    if (GetDBType(config.group) != 'F' || (settings.skipCdFlag && config.cdRom == 1)) continue;
    if (qualifying >= settings.limit) {  // the run ends there
      if (limitReached != nullptr) *limitReached = true;
      continue;
    }
    ++qualifying;
    CopyField(config.name, 8, database.name);
    database.name[TrimmedLength(database.name, 8)] = '\0';
    char drive[3];
    MakeDownloadPath(config.filePath, settings.MainVBBSDir, drive, database.downloadPath);
    if (!PassesNameFilter(settings, database.name) ||
        (settings.DriveFilter[0] != '\0' && settings.DriveFilter[0] != drive[0])) {
      continue;
    }
    databases.push_back(database);
  }
  return databases;
}

std::vector<PlannedDatabase> PlannedDatabases(const ConverterSettings& settings) {
  std::vector<PlannedDatabase> planned;
  std::vector<std::string> used;
  for (const QualifyingDatabase& qualifying : QualifyingDatabases(settings)) {
    PlannedDatabase database;
    CopyField(qualifying.config.name, 8, database.name);
    std::memcpy(database.filePath, qualifying.config.filePath, sizeof qualifying.config.filePath);
    database.filePath[sizeof qualifying.config.filePath] = '\0';
    const std::string fileName = DirFileName(database.name);
    if (!MakeDirFilePath(settings.DirListPath, database.name, database.dirPath) ||
        std::find(used.begin(), used.end(), fileName) != used.end()) {
      database.dirPath[0] = '\0';  // never written
    } else {
      used.push_back(fileName);
    }
    planned.push_back(database);
  }
  return planned;
}

}  // namespace areaxfer
