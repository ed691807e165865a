// A run by a map: reading and checking the map, preparing its conferences,
// and writing a starting map.
#include "areaxfer/map_run.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "areaxfer/conference_update.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/fixed_field.h"
#include "areaxfer/planned_databases.h"
#include "pcboard/conference.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

namespace {

constexpr int kExitRefused = 2;

// Returns text safe for a line of the error output.
std::string Safe(const std::string& text) {
  char shown[256];
  ScreenText(text.c_str(), shown, sizeof shown);
  return shown;
}

// The end after a line on the error output about the map.
RunEnd Refused(const std::string& line) {
  platform::ErrorLine("%s", line.c_str());
  return EarlyEnd(kExitRefused);
}

// Reads the whole file at path into *text. Returns "" or why it cannot be
// read.
std::string ReadMapFile(const std::string& path, std::string* text) {
  // A FIFO or a device is refused, so that a hostile path cannot hang the run.
  const int handle = platform::FileOpenRegular(path.c_str());
  if (handle < 0) return platform::LastSystemErrorText();
  const int64_t length = platform::FileLength(handle);
  if (length < 0 || length > static_cast<int64_t>(kMaxAreaMapBytes)) {
    platform::FileClose(handle);
    return length < 0 ? std::string(platform::LastSystemErrorText())
                      : "larger than " + std::to_string(kMaxAreaMapBytes) + " bytes";
  }
  text->resize(static_cast<std::size_t>(length));
  long got = 0;
  while (static_cast<std::size_t>(got) < text->size()) {
    const long n = platform::FileRead(handle, text->data() + got, text->size() - got);
    if (n <= 0) break;
    got += n;
  }
  const bool whole = static_cast<std::size_t>(got) == text->size();
  platform::FileClose(handle);
  return whole ? "" : "it could not be read whole";
}

// Returns the compare form of a name: up to its first blank, in capitals.
std::string Key(const std::string& name) { return DirFileName(name.c_str()); }

}  // namespace

std::vector<SurveyedDatabase> SurveyDatabases(const AreaxferRun& run, bool* limitReached) {
  SetVBBSAccessMode(0, kVBBSReadOnly);
  std::vector<SurveyedDatabase> databases;
  for (const QualifyingDatabase& qualifying : QualifyingDatabases(run.settings, limitReached)) {
    const VBBSDbConfig& config = qualifying.config;
    SurveyedDatabase database;
    std::memcpy(database.downloadPath, qualifying.downloadPath, sizeof database.downloadPath);
    char description[sizeof config.description + 1];
    CopyField(config.description, sizeof config.description, description);
    description[TrimmedLength(description, sizeof config.description)] = '\0';
    database.name = qualifying.name;
    database.description = description;
    database.rule = FindAreaRule(run.map.map, database.name);
    databases.push_back(std::move(database));
  }
  return databases;
}

std::string MappedDirName(const SurveyedDatabase& database) {
  return database.rule != nullptr && !database.rule->dirName.empty() ? database.rule->dirName
                                                                     : database.name;
}

RunEnd LoadAreaMap(AreaxferRun& run) {
  const std::string& path = run.options.mapFile;
  std::string text;
  if (std::string why = ReadMapFile(path, &text); !why.empty()) {
    return Refused("the map " + Safe(path) + " cannot be read: " + why + "; nothing was written");
  }
  AreaMapError error;
  if (!ParseAreaMap(text, &run.map.map, &error)) {
    return Refused("the map " + Safe(path) + ", line " + std::to_string(error.line) + ": " +
                   Safe(error.text) + "; nothing was written");
  }
  if (run.map.map.rules.empty()) {
    return Refused("the map " + Safe(path) + " has no rule; nothing was written");
  }
  run.map.active = true;
  // Each DIR file holds one database: two given one name are refused here,
  // before any file is touched.
  std::map<std::string, SurveyedDatabase> byDirName;
  for (const SurveyedDatabase& database : SurveyDatabases(run)) {
    if (database.rule == nullptr) continue;
    const std::string dirName = MappedDirName(database);
    // A name that cannot be a DIR file is skipped as without a map.
    if (!IsSafeDatabaseName(dirName.c_str())) continue;
    const auto [at, added] = byDirName.emplace(Key(dirName), database);
    if (added || Key(at->second.name) == Key(database.name)) continue;
    const SurveyedDatabase& other = at->second;
    return Refused("the map " + Safe(path) + " gives the DIR file name " + Safe(Key(dirName)) +
                   " to " + Safe(other.name) + " (line " + std::to_string(other.rule->line) +
                   ") and to " + Safe(database.name) + " (line " +
                   std::to_string(database.rule->line) +
                   "): a DIR file holds one database; nothing was written");
  }
  for (int16_t number : MapConferences(run.map.map)) {
    MapConference conference;
    conference.update.number = number;
    conference.update.journal = &run.undo;
    run.map.conferences.push_back(conference);
  }
  return RunEnd{};
}

RunEnd PrepareMapConferences(AreaxferRun& run, const std::function<RunEnd()>& beforeChanges) {
  ConverterSettings& settings = run.settings;
  if (!SettingIsYes(settings.UpdatePCBDir)) return RunEnd{};
  const RunEnd loaded = LoadPcboardConfiguration(settings);
  if (loaded.exitCode != 0) return loaded;
  if (OpenConferenceFiles() != 0) {
    CloseConferenceFiles();
    return Refused("the conference data of " + Safe(settings.PCBDAT) +
                   " cannot be read: no conference of the map can be updated; nothing was "
                   "written");
  }
  // Every conference is looked up before the first question.
  for (MapConference& conference : run.map.conferences) {
    const ConferencePaths read = ReadConferencePaths(conference.update);
    if (read == ConferencePaths::kRead) continue;
    CloseConferenceFiles();
    const std::string named = "the map " + Safe(run.options.mapFile) + " names conference " +
                              std::to_string(conference.update.number);
    const std::string why = read == ConferencePaths::kNoDirList
                                ? ", which has no directory list file in " + Safe(settings.PCBDAT)
                            : read == ConferencePaths::kUnreadable
                                ? ", whose record in " + ConferenceDataPath() +
                                      " cannot be read whole; " + ConferencesThere(settings.PCBDAT)
                                : ", which " + Safe(settings.PCBDAT) + " does not have; " +
                                      ConferencesThere(settings.PCBDAT);
    return Refused(named + why + "; nothing was written");
  }
  // The lists are known: the outputs are checked, then every list is held
  // before the first question.
  RunEnd end = beforeChanges ? beforeChanges() : RunEnd{};
  for (MapConference& conference : run.map.conferences) {
    if (end.exitCode == 0) end = HoldConferenceLists(conference.update, run.options.dryRun);
  }
  if (end.exitCode != 0) {
    CloseConferenceFiles();
    return end;
  }
  bool first = true;
  for (MapConference& conference : run.map.conferences) {
    // Each conference's questions begin on a fresh screen.
    const bool asking = settings.askFlag && !run.options.dryRun && run.options.answer == 0;
    if (!first && asking && platform::PathExists(conference.update.dirListFile)) ShowBanner();
    first = false;
    end = AskAboutConferenceFiles(settings, conference.update, run.options.answer,
                                  run.options.dryRun);
    if (end.exitCode != 0) break;
  }
  // Only once every question is answered: an X at a later conference leaves
  // every file as it was.
  CloseConferenceFiles();
  for (MapConference& conference : run.map.conferences) {
    if (end.exitCode == 0 && !run.options.dryRun) end = ClearDownloadPathList(conference.update);
  }
  return end;
}

MapConference& MapConferenceOf(AreaxferRun& run, int16_t number) {
  for (MapConference& conference : run.map.conferences) {
    if (conference.update.number == number) return conference;
  }
  // Every rule's conference is one of them (LoadAreaMap).
  return run.map.conferences.front();
}

int WriteStartingMap(AreaxferRun& run) {
  const std::string& path = run.options.writeMapFile;
  std::vector<StartingRule> rules;
  bool limitReached = false;
  for (const SurveyedDatabase& database : SurveyDatabases(run, &limitReached)) {
    rules.push_back({database.name, database.description});
  }
  if (limitReached) {
    platform::ErrorLine(
        "the database limit of %d (Limit) left the databases after it out of the map; /FL=<number> "
        "raises it",
        run.settings.limit);
  }
  const int conference = std::max<int>(0, ReadSettingNumber(run.settings.FileConfNo));
  const std::string text = StartingMapText(rules, conference);
  if (run.options.dryRun) {
    platform::ConsoleWrite(text.c_str());
    platform::ConsoleFlush();
    return 0;
  }
  // A map the sysop edited is never replaced.
  if (platform::PathExists(path.c_str()) || platform::IsLink(path.c_str())) {
    platform::ErrorLine("%s exists already: it is not replaced (name a new file)",
                        Safe(path).c_str());
    return kExitRefused;
  }
  const int handle = platform::FileCreate(path.c_str());
  bool written = handle >= 0 && platform::FileWrite(handle, text.data(), text.size()) ==
                                    static_cast<long>(text.size());
  if (handle >= 0 && platform::FileClose(handle) != 0) written = false;
  if (!written) {
    platform::ErrorLine("the map %s cannot be written: %s", Safe(path).c_str(),
                        platform::LastSystemErrorText());
    if (handle >= 0) platform::FileDelete(path.c_str());
    return kExitRefused;
  }
  platform::ErrorLine(
      "wrote the map %s: %zu %s to conference %d; edit it and run areaxfer --map %s",
      Safe(path).c_str(), rules.size(), rules.size() == 1 ? "rule" : "rules", conference,
      Safe(path).c_str());
  return 0;
}

}  // namespace areaxfer
