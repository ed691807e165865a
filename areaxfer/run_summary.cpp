// The dry-run plan, the end-of-run summary and the error-output lines about
// filters and the database limit.
#include "areaxfer/run_summary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/dos_names.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/private_folder.h"
#include "platform/system.h"
#include "platform/undo_command.h"
#include "settings/ini_settings.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

// Eight characters and a terminator. The plan's lines print names with %-8s, so names of up to
// this length line up in one column.
constexpr std::size_t kNameSize = 9;
constexpr int kExitNoScratch = 8;

// Returns text safe for a screen or message line.
std::string Safe(const char* text) {
  // The string returned is a copy of the local buffer, so a caller may take its c_str() inside the
  // printing call that uses it.
  char shown[256];
  ScreenText(text, shown, sizeof shown);
  return shown;
}

// Returns the first 8 characters of a database's name field.
std::string NameOf(const VBBSDbConfig& config) {
  char name[kNameSize];
  // The view is given its length, so building it does not search the field for a terminator: a
  // name that fills the 8 characters is not read past them.
  texttools::CopyBounded(name, std::string_view(config.name, 8), sizeof name);
  return Safe(name);
}

// Returns "1 database" or "n databases".
std::string Count(int32_t n, const char* one, const char* many) {
  // Zero takes the plural: 0 gives "0 databases", 1 gives "1 database", 2 gives "2 databases".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// This answers for the setting alone. Whether a conference's files are known is a separate
// question, which the summary and PlanEnd settle by looking for an empty dirListFile.
bool UpdatingConference(const AreaxferRun& run) { return SettingIsYes(run.settings.UpdatePCBDir); }

bool UsingDiz(const AreaxferRun& run) { return SettingIsYes(run.settings.UseDIZ); }

// Returns the count of one reason.
int32_t Skipped(const RunCounts& counts, SkipReason reason) {
  // The reason's numeric value is the index into skipped. NoteSkipped and PlanDatabase count with
  // the same index, so the enumerators and the array must stay in step.
  return counts.skipped[static_cast<int>(reason)];
}

// The text of each reason, for the summary and the log.
struct ReasonText {
  // Both texts are written to follow a number in the summary, and the singular also stands alone
  // after "left out: " in the log.
  SkipReason reason;
  const char* one;
  const char* many;
};
// The order here is the order of the parts in SkippedText. A reason without a row would be missing
// from that function's total as well as from its list, and would be logged with an empty text, so
// a new SkipReason needs a row here.
constexpr ReasonText kReasons[] = {
    {SkipReason::kNotFileDatabase, "not a file database", "not file databases"},
    {SkipReason::kCdRom, "on CD-ROM", "on CD-ROM"},
    {SkipReason::kNameFilter, "left out by /DIR=", "left out by /DIR="},
    {SkipReason::kDriveFilter, "left out by /DRIVE=", "left out by /DRIVE="},
    {SkipReason::kNotCreated, "DIR file not created", "DIR files not created"},
    {SkipReason::kRepeated, "DIR file name used before", "DIR file names used before"},
    {SkipReason::kNotMapped, "no rule in the map", "no rule in the map"},
};

// Returns the text of one database left out for reason.
const char* ReasonOf(SkipReason reason) {
  for (const ReasonText& r : kReasons) {
    if (r.reason == reason) return r.one;
  }
  // Reached for a value that has no row in kReasons, such as kCount.
  return "";
}

// The log's words for where a description came from.
const char* OriginText(DescriptionOrigin origin) {
  switch (origin) {
    case DescriptionOrigin::kDiz: return "FILE_ID.DIZ";
    case DescriptionOrigin::kArchiveMissing: return "VBBS: archive missing";
    case DescriptionOrigin::kNoDiz: return "VBBS: no FILE_ID.DIZ";
    case DescriptionOrigin::kArchiveUnreadable: return "VBBS: archive unreadable";
    case DescriptionOrigin::kBlankDiz: return "VBBS: blank FILE_ID.DIZ";
    // kVbbs leaves the switch for the plain "VBBS" below, which also serves as the result for a
    // value outside the enumerators.
    case DescriptionOrigin::kVbbs: break;
  }
  return "VBBS";
}

// The summary's line about an end by ESC or an interrupt signal.
std::string AbortedText(const RunCounts& counts) {
  // With ESC pressed in GAMES at A.ZIP, 2 databases done and 3 left, the text is "the run was
  // aborted by ESC in database GAMES at file A.ZIP: 2 databases converted whole, GAMES in part, 3
  // databases not reached". An empty abortFile means the end came between databases: the text then
  // says "before database GAMES" and names nothing as converted in part.
  std::string text = "the run was aborted by " + counts.abortedBy;
  text += counts.abortFile.empty()
              ? " before database " + counts.abortDatabase
              : " in database " + counts.abortDatabase + " at file " + counts.abortFile;
  text += ": " + Count(counts.converted, "database", "databases") + " converted whole";
  if (!counts.abortFile.empty()) text += ", " + counts.abortDatabase + " in part";
  return text + ", " + Count(counts.notReached, "database", "databases") + " not reached";
}

// Adds up the counts while it lists them: 2 on CD-ROM and 1 repeated name give "3 skipped (2 on
// CD-ROM, 1 DIR file name used before)".
std::string SkippedText(const RunCounts& counts) {
  int32_t total = 0;
  std::string parts;
  for (const auto& r : kReasons) {
    const int32_t n = Skipped(counts, r.reason);
    // Reasons that did not occur are left out, so a run that skipped nothing shows "0 skipped"
    // without parentheses.
    if (n == 0) continue;
    total += n;
    parts += (parts.empty() ? "" : ", ") + Count(n, r.one, r.many);
  }
  return std::to_string(total) + " skipped" + (parts.empty() ? "" : " (" + parts + ")");
}

// Returns a DOS folder as shown, followed by the host folder it maps to in
// parentheses when it maps to one.
std::string ShownFolder(const char* dosPath) {
  std::string shown = Safe(dosPath);
  std::string host;
  // The path is mapped as it was given, not in its screen form, because ScreenText may have
  // changed characters in it. A result of 0 means that host was filled in; otherwise the DOS path
  // stands alone.
  if (platform::MapDosPath(dosPath, &host) == 0) shown += " (" + host + ")";
  return shown;
}

// Returns " (n already there, not added again)", or "" for none.
std::string AlreadyThere(int32_t n) {
  return n == 0 ? "" : " (" + std::to_string(n) + " already there, not added again)";
}

// Returns what a conference's files got in the run: "<DIR.LST>: n records
// written[, <DLPATH.LST>: n lines appended]", each with those the list named
// already and were not added again.
std::string ConferenceCounts(const ConferenceUpdate& update, int32_t records, int32_t lines,
                             int32_t recordsThere = 0, int32_t linesThere = 0) {
  // For example "C:\PCB\DIR.LST: 2 records written (1 already there, not added again),
  // C:\PCB\DLPATH.LST: 2 lines appended". The two last parameters default to 0 because a
  // MapConference keeps no counts of entries that were there before.
  std::string text = Safe(update.dirListFile) + ": ";
  // This dirListRecords is the update's own yes or no, not the count of the same name in RunCounts
  // and MapConference. When it is false the list was not written to, and the record counts passed
  // in are not shown.
  text += update.dirListRecords
              ? Count(records, "record", "records") + " written" + AlreadyThere(recordsThere)
              : std::string("left as it was");
  if (update.downloadPaths) {
    text += ", " + Safe(update.dlPathListFile) + ": " + Count(lines, "line", "lines") +
            " appended" + AlreadyThere(linesThere);
  }
  return text;
}

// Returns "exists" or "does not exist".
const char* Existence(bool exists) { return exists ? "exists" : "does not exist"; }

}  // namespace

// The warnings go to the error output here and are also kept in the run, because PlanStart prints
// them again at the top of a dry run's plan. It therefore has to run before PlanStart.
void ReportSettingsFile(AreaxferRun& run) {
  const std::string text = SettingsSearchText(kConverterSettingsFile);
  // The text is passed as an argument and not as the format, so a percent sign in a path or a
  // settings line is printed as it stands.
  if (!text.empty()) platform::ErrorLine("%s", text.c_str());
  run.settingsWarnings = ConverterSettingsWarnings();
  for (const std::string& warning : run.settingsWarnings) {
    platform::ErrorLine("%s", warning.c_str());
  }
}

// Counts and logs the database in both kinds of run. A real run uses type and drive for nothing;
// they serve the plan's line of a dry run.
void NoteSkipped(AreaxferRun& run, const VBBSDbConfig& config, SkipReason reason, char type,
                 const char* drive) {
  ++run.counts.skipped[static_cast<int>(reason)];
  NoteDatabaseLeft(run, config, (std::string("left out: ") + ReasonOf(reason)).c_str());
  // A database that no rule matches is reported on the error output in a real run too, while the
  // other reasons show up there as counts in the summary.
  if (reason == SkipReason::kNotMapped) {
    platform::ErrorLine("%s: no rule of the map %s matches it: not converted",
                        NameOf(config).c_str(), Safe(run.options.mapFile.c_str()).c_str());
  }
  if (!run.options.dryRun) return;
  std::string why;
  switch (reason) {
    case SkipReason::kNotFileDatabase:
      why = std::string("not a file database (type ") +
            (type > 0x20 && type < 0x7F ? std::string(1, type) : std::string("none")) + ")";
      break;
    case SkipReason::kCdRom: why = "on CD-ROM (SkipCDs; /SC=N converts it)"; break;
    case SkipReason::kNameFilter:
      why = "not the database named by /DIR=" + Safe(run.settings.DirFilter);
      break;
    case SkipReason::kDriveFilter:
      why = "on drive " + (drive[0] != '\0' ? Safe(drive) : std::string("(none)")) +
            ", not the drive of /DRIVE=" + Safe(run.settings.DriveFilter);
      break;
    case SkipReason::kRepeated: why = "its DIR file name was used by a database before it"; break;
    case SkipReason::kNotMapped: why = "no rule of the map matches it"; break;
    // Here kNotCreated stands for an unusable name. PlanDatabase counts the same reason for a
    // missing folder or a link in the DIR file's place, but prints its own line for those.
    case SkipReason::kNotCreated:
    case SkipReason::kCount: why = "its name cannot be a DIR file name"; break;
  }
  platform::ConsolePrintf("  %-8s  skip: %s\n", NameOf(config).c_str(), why.c_str());
}

void NoteDatabaseLeft(AreaxferRun& run, const VBBSDbConfig& config, const char* why) {
  // The file and size columns stay empty because the line is about the whole database. LogLine
  // does nothing when no log is open, so callers need no test.
  LogLine(run.log, NameOf(config), "", "", why);
}

void NoteLimitReached(AreaxferRun& run, const VBBSDbConfig& config) {
  // The database passed in is the first one not converted. It is not added to the skipped counts:
  // limitReached gives the summary a line of its own. The exit code is announced here but not set
  // here.
  run.counts.limitReached = true;
  NoteDatabaseLeft(run, config, kLimitText);
  platform::ErrorLine(
      "the database limit of %d (Limit) was reached at %s: the databases from there on are not "
      "converted and the exit code is 9; /FL=<number> raises the limit",
      run.settings.limit, NameOf(config).c_str());
  if (run.options.dryRun) {
    platform::ConsolePrintf("  %-8s  stop: the database limit of %d is reached (/FL= raises it)\n",
                            NameOf(config).c_str(), run.settings.limit);
  }
}

void NoteCutDownloadPath(AreaxferRun& run, const char* name, const std::string& path) {
  // Two marks with different lifetimes: pathsCut adds up over the run for the summary, while
  // planPathCut belongs to the current database. PlanDatabase clears planPathCut and
  // PlanDatabaseEnd reads it, so in a dry run this call has to come between those two.
  ++run.counts.pathsCut;
  run.counts.planPathCut = true;
  platform::ErrorLine(
      "database %s: its download path %s is longer than the %zu characters of a directory list "
      "record: its DIR file is written, but no directory list record and no download path line "
      "are made for it (a cut path names another folder), and the exit code is 5",
      Safe(name).c_str(), Safe(path.c_str()).c_str(), kDownloadPathField);
  if (run.options.dryRun) {
    platform::ConsolePrintf(
        "            no directory list record and no download path line: the download path is "
        "longer than %zu characters\n",
        kDownloadPathField);
  }
}

void NoteListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                    const DescriptionSource& source) {
  // One byte more than the record's field, so that a name filling the field still has room for the
  // terminator.
  char fileName[sizeof record.fileName + 1];
  texttools::CopyBounded(fileName, texttools::FieldText(record.fileName, 12), sizeof fileName);
  LogLine(run.log, Safe(dbName), texttools::TrimTrailingBlanks(std::string_view(fileName)),
          std::to_string(record.fileSize), OriginText(source.origin));
  RunCounts& counts = run.counts;
  // Each fact is counted twice: in the run's total and in the plan counter of the current
  // database, which PlanDatabase sets back to 0. Keep the pairs together, or the database lines of
  // the plan no longer add up to its total.
  ++counts.filesListed;
  ++counts.planFiles;
  if (source.fromArchive) {
    ++counts.dizDescriptions;
    ++counts.planDiz;
  }
  if (source.archiveMissing) {
    ++counts.archivesMissing;
    ++counts.planMissing;
  }
}

void ReportUnmatchedFilters(const AreaxferRun& run) {
  const ConverterSettings& settings = run.settings;
  // The counts are complete once the databases have been gone through, so an earlier call could
  // report a filter that still finds its match. Both messages appear when both filters found
  // nothing.
  if (FiltersByName(settings) && run.counts.nameMatches == 0) {
    platform::ErrorLine("/DIR=%s matched no file database: nothing was converted",
                        Safe(settings.DirFilter).c_str());
  }
  if (settings.DriveFilter[0] != '\0' && run.counts.driveMatches == 0) {
    platform::ErrorLine(
        "/DRIVE=%s matched no file database: nothing was converted (drive letters are compared "
        "as written, upper and lower case differ)",
        Safe(settings.DriveFilter).c_str());
  }
}

void ShowRunSummary(const AreaxferRun& run) {
  // A dry run has its totals from PlanEnd, so a summary would say them twice and speak of work
  // that was not done.
  if (run.options.quiet || run.options.dryRun) return;
  const RunCounts& counts = run.counts;
  // Before the conversion starts the counts are still empty, and a line such as "0 databases
  // converted" would hide that the run ended early.
  if (!counts.conversionStarted) {
    platform::ErrorLine("summary: the run ended before any database was converted");
    return;
  }
  if (counts.aborted) platform::ErrorLine("summary: %s", AbortedText(counts).c_str());
  platform::ErrorLine("summary: %s converted, %s",
                      Count(counts.converted, "database", "databases").c_str(),
                      SkippedText(counts).c_str());
  std::string files = Count(counts.filesListed, "file", "files") + " listed, " +
                      std::to_string(counts.dizDescriptions) + " described from FILE_ID.DIZ, ";
  // With UseDIZ off nobody looked for the archives, so a count of 0 not found would read as if
  // they were there.
  files += UsingDiz(run)
               ? Count(counts.archivesMissing, "listed archive", "listed archives") + " not found"
               : std::string("archives not looked for (UseDIZ off)");
  platform::ErrorLine("summary: %s", files.c_str());
  platform::ErrorLine("summary: DIR files in %s", ShownFolder(run.settings.DirListPath).c_str());
  // With a map the totals are kept per conference in run.map, so each conference gets its own
  // line; without one, the single conference's totals are in the run's counts.
  if (UpdatingConference(run) && run.map.active) {
    for (const MapConference& mapped : run.map.conferences) {
      platform::ErrorLine(
          "summary: conference %d: %s", mapped.update.number,
          ConferenceCounts(mapped.update, mapped.dirListRecords, mapped.downloadPathLines).c_str());
    }
  } else if (UpdatingConference(run) && run.conference.dirListFile[0] != '\0') {
    platform::ErrorLine(
        "summary: conference %d: %s", run.settings.conferenceNumber,
        ConferenceCounts(run.conference, counts.dirListRecords, counts.downloadPathLines,
                         counts.dirListRecordsThere, counts.downloadPathLinesThere)
            .c_str());
  } else {
    platform::ErrorLine("summary: conference files not updated");
  }
  // Printed in addition to the line above, to say why the conference files may have been left
  // alone.
  if (run.conference.unavailable) {
    platform::ErrorLine("summary: conference %d is not there or cannot be read: exit code 5",
                        run.settings.conferenceNumber);
  }
  if (counts.pathsCut > 0) {
    platform::ErrorLine(
        "summary: %s without a directory list record and a download path line: download path "
        "longer than %zu characters",
        Count(counts.pathsCut, "database", "databases").c_str(), kDownloadPathField);
  }
  if (counts.limitReached) platform::ErrorLine("summary: the database limit ended the run");
}

// Points TEMP at the dry run's private folder (see PlanConference), which
// FinishRun removes; without one, descriptions are planned as the records
// give them.
void SetUpDryRunScratch(AreaxferRun& run) {
  ConverterSettings& settings = run.settings;
  // A free drive letter stands for the private folder, so that the archivers
  // and the scratch files are reached through DOS paths as in a real run.
  char letter = 0;
  // Tries Z down to D and stops at the first letter whose variable is not set: with SYSMIG_DRIVE_Z
  // set and SYSMIG_DRIVE_Y not, it picks Y. A, B and C are not tried. An unchanged letter of 0
  // means none was free.
  for (char c = 'Z'; c >= 'D' && letter == 0; --c) {
    char name[] = "SYSMIG_DRIVE_X";
    // sizeof counts the terminator, so sizeof name - 2 is the index of the final X, which the
    // drive letter replaces.
    name[sizeof name - 2] = c;
    if (platform::GetEnv(name) == nullptr) letter = c;
  }
  // It lies in the host's temporary folder, where the plan's scratch files
  // can do no harm.
  const char* tmpdir = platform::GetEnv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set, since an empty parent names no folder.
  const std::string parent = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  // The letter is tested first, so no folder is made when there is no drive to reach it by.
  // Turning UseDIZ off makes UsingDiz false for the rest of the plan, which then leaves out the
  // archive counts.
  if (letter == 0 || platform::MakeHostPrivateFolder(parent, &run.dryRunScratch) != 0) {
    std::strcpy(settings.UseDIZ, "N");
    return;
  }
  char name[] = "SYSMIG_DRIVE_X";
  name[sizeof name - 2] = letter;
  // The variable has to be set before SetUpScratchDirectory is called, because the scratch path it
  // receives lies on this drive.
  platform::SetEnv(name, run.dryRunScratch.hostPath.c_str());
  // Only the copy gets the new TEMP, for example "Z:\"; the run's own settings keep the folder the
  // user named.
  ConverterSettings scratch = settings;
  std::snprintf(scratch.TEMP, sizeof scratch.TEMP, "%c:\\", letter);
  SetUpScratchDirectory(scratch);
}

// Returns true when a missing folder could be made in one step: the folder
// that would hold it exists.
bool CouldBeMade(const char* dosPath) {
  std::string path = dosPath;
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return true;  // in the working folder
  // The separator stays on the parent: "C:\WORK\TEMP\" loses its trailing backslash and gives
  // "C:\WORK\", and "C:\TEMP" gives the root "C:\" where "C:" would mean the drive's current
  // folder.
  std::string parent = path.substr(0, cut + 1);
  return platform::IsDirectory(parent.c_str());
}

void PlanStart(const AreaxferRun& run) {
  platform::ConsoleWrite("AREAXFER dry run: nothing is written and nothing is asked.\n\n");
  for (const std::string& warning : run.settingsWarnings) {
    platform::ConsolePrintf("Settings warning: %s\n", warning.c_str());
  }
  if (!run.settingsWarnings.empty()) platform::ConsoleWrite("\n");
}

// Returns what the run does with an existing conference file it would
// ask about: the question, the answer of --answer, or O without asking.
std::string ExistingFilePlan(const AreaxferRun& run, const char* question) {
  // The answer given on the command line comes before the AskBeforeOverwrite setting. Other values
  // of answer fall through to askFlag. The texts carry their own line end, and so must the
  // question passed in.
  switch (run.options.answer) {
    case 'O': return ": overwritten (--answer=O)\n";
    case 'A': return ": appended to (--answer=A)\n";
    case 'S': return ": left as it is (--answer=S)\n";
    default: break;
  }
  if (run.settings.askFlag) return question;
  return ": overwritten (AskBeforeOverwrite N)\n";
}

void PlanConferenceFiles(const AreaxferRun& run, const ConferenceUpdate& update) {
  platform::ConsolePrintf("Conference %d:\n", update.number);
  const bool dirListExists = platform::PathExists(update.dirListFile);
  platform::ConsolePrintf("  directory list %s %s", Safe(update.dirListFile).c_str(),
                          Existence(dirListExists));
  if (!dirListExists) {
    platform::ConsoleWrite(": made by the first record\n");
  } else {
    platform::ConsoleWrite(
        ExistingFilePlan(run, ": the run asks O (overwrite), A (append), S (skip) or X (end)\n")
            .c_str());
  }
  if (update.dlPathListFile[0] == '\0') {
    // The directory list decides about the download path list: when the former is new, the latter
    // is left alone whether it exists or not, so that case is tested before the file is looked
    // for.
    platform::ConsoleWrite("  download path list: none in the conference record\n");
  } else if (!dirListExists) {
    platform::ConsolePrintf("  download path list %s: left as it is (a new directory list)\n",
                            Safe(update.dlPathListFile).c_str());
  } else {
    const bool dlPathListExists = platform::PathExists(update.dlPathListFile);
    platform::ConsolePrintf("  download path list %s %s", Safe(update.dlPathListFile).c_str(),
                            Existence(dlPathListExists));
    if (!dlPathListExists) {
      platform::ConsoleWrite(": made by the first line\n");
    } else {
      platform::ConsoleWrite(ExistingFilePlan(run, ": the run asks O, A, S or X\n").c_str());
    }
  }
}

// The default RunEnd lets the run go on; the one early end is a scratch folder that cannot be
// made. "Databases:" is printed last on the ways that go on, because the lines of PlanDatabase
// follow under it.
RunEnd PlanConference(AreaxferRun& run) {
  ConverterSettings& settings = run.settings;
  if (!UpdatingConference(run)) {
    platform::ConsoleWrite("Conference files: not updated (UpdatePCBDir)\n");
  } else if (!run.map.active) {
    // A copy, so that the number filled in for printing does not change the run's own conference.
    ConferenceUpdate update = run.conference;
    update.number = settings.conferenceNumber;
    PlanConferenceFiles(run, update);
  }
  platform::ConsolePrintf("\nDIR files in %s\n", ShownFolder(settings.DirListPath).c_str());
  // Reported here without ending the plan: PlanDatabase tests the folder again and skips the
  // databases one by one.
  if (!platform::IsDirectory(settings.DirListPath)) {
    platform::ConsoleWrite("  that folder does not exist: no DIR file can be created there\n");
  }
  if (!UsingDiz(run)) {
    platform::ConsoleWrite("FILE_ID.DIZ descriptions: not used (UseDIZ)\n\nDatabases:\n");
    return RunEnd{};
  }
  platform::ConsoleWrite("FILE_ID.DIZ descriptions: used where an archive has one\n");
  const std::string temp = Safe(settings.TEMP);
  // The plan judges the TEMP folder of the settings, as the real run would use it, before
  // SetUpDryRunScratch moves the dry run's own work to a private folder.
  if (platform::PathExists(settings.TEMP)) {
    platform::ConsolePrintf("Scratch folder %s exists\n", temp.c_str());
  } else if (CouldBeMade(settings.TEMP)) {
    platform::ConsolePrintf("Scratch folder %s: made by the run and removed at its end\n",
                            temp.c_str());
  } else {
    platform::ConsolePrintf("Scratch folder %s cannot be made: the run ends here\n", temp.c_str());
    return EarlyEnd(kExitNoScratch);
  }
  SetUpDryRunScratch(run);
  platform::ConsoleWrite("\nDatabases:\n");
  return RunEnd{};
}

// Starts one database of the plan and returns false when its DIR file could not be created, after
// counting it as skipped. After true, NoteListedFile adds to the plan counters and PlanDatabaseEnd
// closes the database with them.
bool PlanDatabase(AreaxferRun& run, ConferenceUpdate& conference, const char* name,
                  const char* description, const char* dirPath, const char* downloadPath,
                  bool recordFits) {
  RunCounts& counts = run.counts;
  // These counters belong to one database; without the reset its last line would include the files
  // of the databases before it.
  counts.planFiles = 0;
  counts.planDiz = 0;
  counts.planMissing = 0;
  counts.planRecord = UpdatingConference(run) && recordFits;
  counts.planPathCut = false;
  const std::string shownName = Safe(name);
  if (!platform::IsDirectory(run.settings.DirListPath)) {
    ++counts.skipped[static_cast<int>(SkipReason::kNotCreated)];
    platform::ConsolePrintf("  %-8s  skip: DIR file %s cannot be created (no such folder)\n",
                            shownName.c_str(), Safe(dirPath).c_str());
    return false;
  }
  if (platform::IsLink(dirPath)) {
    // The real run never writes through a link it did not make.
    ++counts.skipped[static_cast<int>(SkipReason::kNotCreated)];
    platform::ConsolePrintf(
        "  %-8s  skip: DIR file %s cannot be created (a symbolic link stands "
        "there)\n",
        shownName.c_str(), Safe(dirPath).c_str());
    return false;
  }
  platform::ConsolePrintf("  %-8s  convert: %s\n", shownName.c_str(), Safe(description).c_str());
  platform::ConsolePrintf(
      "            DIR file %s %s\n", Safe(dirPath).c_str(),
      platform::PathExists(dirPath) ? "exists: it would be replaced" : "is new");
  platform::ConsolePrintf("            download path %s\n", Safe(downloadPath).c_str());
  if (UpdatingConference(run) && !recordFits) {
    platform::ConsoleWrite("            no directory list record: it would be refused\n");
  }
  // The list is searched only when a record is planned, so a refused record is not also counted as
  // already there.
  if (counts.planRecord && AlreadyListed(conference, ConferenceList::kDirList, dirPath)) {
    counts.planRecord = false;
    ++counts.dirListRecordsThere;
    platform::ConsolePrintf("            no directory list record: %s names it already\n",
                            Safe(conference.dirListFile).c_str());
  }
  // The line is decided apart from the record: a database whose DIR file is already in the
  // directory list can still get a download path line, and the other way round.
  counts.planLine = UpdatingConference(run) && conference.downloadPaths;
  if (counts.planLine && AlreadyListed(conference, ConferenceList::kDownloadPaths, downloadPath)) {
    counts.planLine = false;
    ++counts.downloadPathLinesThere;
    platform::ConsolePrintf("            no download path line: %s names it already\n",
                            Safe(conference.dlPathListFile).c_str());
  }
  return true;
}

void PlanDatabaseEnd(AreaxferRun& run, int32_t recordCount) {
  RunCounts& counts = run.counts;
  ++counts.converted;
  // Records and lines are added up here and not in PlanDatabase, because a download path that is
  // too long may be noted in between and takes both away.
  if (UpdatingConference(run) && !counts.planPathCut) {
    if (counts.planRecord) ++counts.dirListRecords;
    if (counts.planLine) ++counts.downloadPathLines;
  }
  // The first number is the database's records, the second the files listed from them, so they can
  // differ: "3 records, 2 listed files".
  std::string line = Count(recordCount, "record", "records") + ", " +
                     Count(counts.planFiles, "listed file", "listed files");
  if (UsingDiz(run)) {
    line += ", " + Count(counts.planMissing, "listed archive", "listed archives") + " missing, " +
            Count(counts.planDiz, "description", "descriptions") + " from FILE_ID.DIZ";
  }
  platform::ConsolePrintf("            %s\n", line.c_str());
}

// Prints the plan's line of what a conference's files would get.
void PlanAdditions(const ConferenceUpdate& update, int32_t records, int32_t lines) {
  // The line is put together from several prints, for example "Would add 2 records to
  // C:\PCB\DIR.LST and 2 lines to C:\PCB\DLPATH.LST"; the second half is left out when the
  // conference takes no download paths.
  platform::ConsolePrintf("Would add %s to %s", Count(records, "record", "records").c_str(),
                          Safe(update.dirListFile).c_str());
  if (update.downloadPaths) {
    platform::ConsolePrintf(" and %s to %s", Count(lines, "line", "lines").c_str(),
                            Safe(update.dlPathListFile).c_str());
  }
  platform::ConsoleWrite("\n");
}

void PlanEnd(const AreaxferRun& run, int exitCode) {
  const RunCounts& counts = run.counts;
  // The line is left open so that the archive and FILE_ID.DIZ counts can follow on it when
  // descriptions from archives are in use.
  platform::ConsolePrintf("\nTotal: %s to convert, %s; %s listed",
                          Count(counts.converted, "database", "databases").c_str(),
                          SkippedText(counts).c_str(),
                          Count(counts.filesListed, "file", "files").c_str());
  if (UsingDiz(run)) {
    platform::ConsolePrintf(
        ", %s missing, %s from FILE_ID.DIZ",
        Count(counts.archivesMissing, "listed archive", "listed archives").c_str(),
        Count(counts.dizDescriptions, "description", "descriptions").c_str());
  }
  platform::ConsoleWrite("\n");
  if (UpdatingConference(run) && run.map.active) {
    for (const MapConference& mapped : run.map.conferences) {
      if (mapped.update.dirListFile[0] == '\0') continue;  // the run ended before it
      platform::ConsolePrintf("Conference %d: ", mapped.update.number);
      PlanAdditions(mapped.update, mapped.dirListRecords, mapped.downloadPathLines);
    }
  } else if (UpdatingConference(run) && run.conference.dirListFile[0] != '\0') {
    PlanAdditions(run.conference, counts.dirListRecords, counts.downloadPathLines);
  }
  // The sum decides whether the line appears; either part may then be 0, as in "0 records and 2
  // lines".
  const int32_t there = counts.dirListRecordsThere + counts.downloadPathLinesThere;
  if (UpdatingConference(run) && there > 0) {
    platform::ConsolePrintf("Not added again: %s and %s the lists name already (the run appends)\n",
                            Count(counts.dirListRecordsThere, "record", "records").c_str(),
                            Count(counts.downloadPathLinesThere, "line", "lines").c_str());
  }
  platform::ConsolePrintf("Exit code of the run: %d\n", exitCode);
  // Pushes out what the console still holds, so that the plan is complete up to its last line when
  // this returns.
  platform::ConsoleFlush();
}

}  // namespace areaxfer
