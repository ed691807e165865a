// The dry-run plan of a map run.
#include "areaxfer/map_plan.h"

#include <string>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/run_summary.h"
#include "platform/console.h"
#include "settings/helpers.h"

namespace areaxfer {

namespace {

// Returns text safe for a plan line.
std::string Safe(const std::string& text) {
  char shown[256];
  ScreenText(text.c_str(), shown, sizeof shown);
  return shown;
}

// Returns the DIR file path a database would get, as shown.
std::string DirPathOf(const AreaxferRun& run, const SurveyedDatabase& database) {
  const std::string dirName = MappedDirName(database);
  char path[kDirPathSize];
  // The length is tested first, so the path is built only when it fits; a length equal to the
  // buffer size is refused too, leaving room for the ending NUL.
  if (MakeFilePathLength(run.settings.DirListPath, dirName.c_str()) >=
          static_cast<int>(sizeof path) ||
      MakeFilePath(run.settings.DirListPath, dirName.c_str(), path) != 0) {
    // A path that cannot be built is still shown, joined by hand, so that the plan line names the
    // folder and file asked for.
    return Safe(std::string(run.settings.DirListPath) + "\\" + dirName);
  }
  return Safe(path);
}

}  // namespace

void PlanMap(const AreaxferRun& run, const std::vector<SurveyedDatabase>& databases) {
  const MapRun& map = run.map;
  platform::ConsolePrintf("Map %s: %zu %s, %zu %s (FileConfNo is not used)\n",
                          Safe(run.options.mapFile).c_str(), map.map.rules.size(),
                          map.map.rules.size() == 1 ? "rule" : "rules", map.conferences.size(),
                          map.conferences.size() == 1 ? "conference" : "conferences");
  // PrepareMapConferences makes the same test and returns before it reads any conference's paths
  // when updating is off, so the file plan below is printed only when those paths were looked up.
  const bool updating = SettingIsYes(run.settings.UpdatePCBDir);
  for (const MapConference& conference : map.conferences) {
    platform::ConsoleWrite("\n");
    if (updating) {
      PlanConferenceFiles(run, conference.update);
    } else {
      platform::ConsolePrintf("Conference %d: its files are not updated (UpdatePCBDir)\n",
                              conference.update.number);
    }
    int listed = 0;
    for (const SurveyedDatabase& database : databases) {
      // The null test must come first, as an unmatched database has no rule to read. With the
      // rules "UTIL* 1" and "games 2 PLAY", the pass for conference 2 lists GAMES alone, with PLAY
      // as its DIR file.
      if (database.rule == nullptr || database.rule->conference != conference.update.number) {
        continue;
      }
      ++listed;
      platform::ConsolePrintf("  %-8s  DIR file %s, download path %s (map line %d)\n",
                              Safe(database.name).c_str(), DirPathOf(run, database).c_str(),
                              Safe(database.downloadPath).c_str(), database.rule->line);
    }
    // Happens when the rules for this conference match no database, or when an earlier rule took
    // each one they would match.
    if (listed == 0) platform::ConsoleWrite("  no database goes here\n");
  }
  std::string unmatched;
  // Databases without a rule belong to no conference above, so they are gathered in a pass of
  // their own.
  for (const SurveyedDatabase& database : databases) {
    if (database.rule == nullptr)
      unmatched += (unmatched.empty() ? "" : ", ") + Safe(database.name);
  }
  if (unmatched.empty()) {
    platform::ConsoleWrite("\nEvery database is matched by a rule.\n");
  } else {
    platform::ConsolePrintf("\nNo rule matches, not converted: %s\n", unmatched.c_str());
  }
}

// Takes a reference, so the caller must have a matched database in hand.
void PlanMappedDatabase(const AreaRule& rule) {
  platform::ConsolePrintf("            conference %d (map line %d)\n", rule.conference, rule.line);
}

}  // namespace areaxfer
