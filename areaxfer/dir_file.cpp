// The database loop and the DIR file writer: every qualifying VBBS file
// database becomes one PCBoard DIR file, with the conference's directory
// list record and download path line written alongside.
#include "areaxfer/dir_file.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/map_plan.h"
#include "areaxfer/map_run.h"
#include "areaxfer/reflow.h"
#include "areaxfer/run_summary.h"
#include "areaxfer/screen_calls.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/undo_command.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr int kExitAborted = 3;
constexpr int kExitWriteFailed = 5;
constexpr int kExitLimit = 9;
constexpr int kEscape = 27;

constexpr std::size_t kNameSize = 9;   // 8 characters and a NUL
constexpr int kSharingViolation = 32;  // DOS error: the file is locked

// Notes a failure that makes the run end with a nonzero exit code; text is
// shown again after the closing box.
void NoteFailure(ConversionProgress& progress, const char* format, const char* path) {
  progress.failed = true;
  std::snprintf(progress.failureText, sizeof progress.failureText, format, path);
}

// Reports a database skipped for its DIR file: the text (one argument, the
// path, shown safely) now and again after the closing box; exit code 5.
void SkipDatabase(ConversionProgress& progress, const char* format, const char* path) {
  char shown[kDirPathSize];
  ScreenText(path, shown, sizeof shown);
  platform::ConsolePrintf(format, shown);
  NoteFailure(progress, format, shown);
}

// How the conversion of a database's records stopped.
enum class Stop { kDone, kEscape, kInterrupt };

// The end after ESC or an interrupt signal: the closing box and its text.
RunEnd AbortedByUser(Stop stop) {
  const int code = stop == Stop::kInterrupt ? InterruptExitCode(kExitAborted) : kExitAborted;
  return EarlyEnd(code, true, "\n\n*** Conversion aborted by user ***\n\n");
}

// Tells on the error output that list names path already: not added again.
void TellAlreadyListed(const char* path, const char* list) {
  char shownPath[kDirPathSize];
  char shownList[kConferencePathSize];
  ScreenText(path, shownPath, sizeof shownPath);
  ScreenText(list, shownList, sizeof shownList);
  platform::ErrorLine("%s is in %s already: not added again", shownPath, shownList);
}

// The end after ESC or an interrupt signal in (or before) the database
// name, noted for the summary (run.counts.abortFile set by the caller).
RunEnd AbortedIn(AreaxferRun& run, Stop stop, const char* name) {
  RunCounts& counts = run.counts;
  counts.aborted = true;
  const int signal = platform::PendingInterrupt();
  counts.abortedBy = stop == Stop::kEscape ? "ESC"
                     : signal == SIGTERM   ? "SIGTERM"
                     : signal == SIGHUP    ? "SIGHUP"
                                           : "Ctrl-C";
  char shown[kNameSize];
  ScreenText(name, shown, sizeof shown);
  counts.abortDatabase = texttools::TrimTrailingBlanks(shown);
  return AbortedByUser(stop);
}

// Reads the configuration entries left after the one the run ended at, logs
// each with why, and returns how many there were.
int32_t LeaveTheRest(AreaxferRun& run, const char* why) {
  int32_t left = 0;
  for (;;) {
    VBBSDbConfig config;
    std::memcpy(&config, GetNextVBBSDbConfig(), sizeof config);
    if (config.name[0] == '\0') return left;
    NoteDatabaseLeft(run, config, why);
    ++left;
  }
}

// The log's words for the databases an abort leaves.
const char kNotReachedText[] = "not reached: the run was aborted";

// --- one database ---

// Shows the progress of record j of n now and then (at most once a BIOS
// tick, about 18 times a second) and reads a waiting key. Returns kEscape
// when ESC was pressed, kInterrupt when an interrupt signal came, else
// kDone. Without FILE_ID.DIZ extraction the clock is looked at every 16th
// record only: reading it costs more than listing a record, and 16 records
// take well under a millisecond.
Stop ShowProgress(AreaxferRun& run, int32_t j, int32_t n, const char* fileName, int row) {
  if (platform::PendingInterrupt() != 0) return Stop::kInterrupt;
  ConversionProgress& progress = run.progress;
  if (j != 1 && j % 16 != 0 && !SettingIsYes(run.settings.UseDIZ)) return Stop::kDone;
  const uint32_t tick = platform::BiosTicks();
  if (j != 1 && tick == progress.lastTick) return Stop::kDone;
  progress.lastTick = tick;
  if (progress.terminal) {
    int percent = n > 0 ? static_cast<int>(static_cast<double>(j) / n * 100.0) : 100;
    if (percent > 100) percent = 100;
    char name[13];
    CopyField(fileName, 12, name);
    char shown[13];
    ScreenText(name, shown, sizeof shown);
    platform::ConsoleMoveCursor(row, 55);
    CursorOff();
    platform::ConsolePrintf("%3i%c  %12.12s", percent, '%', shown);
  }
  // Every key that came in since the last look is read; other keys are
  // dropped.
  while (platform::KeyWaiting()) {
    const int key = platform::ReadKey();
    if (key == kEscape) return Stop::kEscape;
    if (key == platform::kKeyInterrupted) return Stop::kInterrupt;
  }
  return Stop::kDone;
}

// Warns on the error output of the fields of a listed file that a DIR
// file cannot show as they are: a control character in the name (written
// as '_'), a size beyond the 8-column field or below zero, an upload date
// that is not a date (both written as they come).
void WarnOfFields(const VBBSFileRecord& record, const char* dbName) {
  const bool control = FileNameHasControl(record);
  const bool size = record.fileSize < 0 || record.fileSize > 99999999;
  const bool date = !UploadDateIsADate(record);
  if (!control && !size && !date) return;
  char name[13];
  CopyField(record.fileName, 12, name);
  char shownName[13];
  ScreenText(name, shownName, sizeof shownName);
  char shownDb[kNameSize];
  ScreenText(dbName, shownDb, sizeof shownDb);
  if (control) {
    platform::ErrorLine("database %s, file %s: a control character in the file name, written as _",
                        shownDb, shownName);
  }
  if (size) {
    platform::ErrorLine("database %s, file %s: size %ld %s", shownDb, shownName,
                        static_cast<long>(record.fileSize),
                        record.fileSize < 0 ? "is negative" : "does not fit the 8-column field");
  }
  if (date) {
    char field[17];
    CopyField(record.uploadDate, 16, field);
    char shownDate[17];
    ScreenText(field, shownDate, sizeof shownDate);
    platform::ErrorLine("database %s, file %s: upload date \"%s\" is not a date", shownDb,
                        shownName, shownDate);
  }
}

// Writes the file line and the continuation lines of one listed file.
// Returns false, writing nothing, when an interrupt signal came while its
// description was built: an archiver ended early may have given a wrong one.
bool WriteListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                     const char* filePathField) {
  DescriptionSource source;
  std::size_t textLength = 0;
  const bool lineMode =
      BuildDescription(record, dbName, filePathField, SettingIsYes(run.settings.UseDIZ),
                       run.loadBuffer, run.descriptionText, &source, &textLength);
  if (platform::PendingInterrupt() != 0) return false;
  NoteListedFile(run, record, dbName, source);
  WarnOfFields(record, dbName);
  const auto next = lineMode ? NextDizLine : NextReflowLine;
  DirWriter& dir = run.dir;
  LineCutter& cutter = run.lines;
  // With room for the most lines a listed file has, no line can need the
  // block written first: the lines go in without a look each.
  const bool room = platform::BlockFits(dir, (kMaxContinuationLines + 1) * kDirLineMax);
  // The first line's first character is capitalised where the line stands
  // in the DIR line: its last 44 columns before the line end.
  char* out = DirReserve(dir, kDirLineMax);
  const char* first = lineMode ? NextDizLine(cutter, run.descriptionText, LineRequest::kStart)
                               : StartReflowLines(cutter, run.descriptionText, textLength,
                                                  sizeof run.descriptionText);
  const std::size_t n = PutFileLine(out, record, first, cutter.lineLength);
  char& initial = out[n - 2 - kDescriptionColumns];
  initial = texttools::UpperAscii(initial);
  dir.used += n;
  for (int i = 0; i < kMaxContinuationLines; ++i) {
    if (!lineMode && ReflowEnded(cutter)) break;
    const char* line = next(cutter, run.descriptionText, LineRequest::kContinue);
    if (*line == '\0') break;
    char* at = room ? dir.data + dir.used : DirReserve(dir, kDirLineMax);
    dir.used += PutContinuationLine(at, line, cutter.lineLength);
  }
  ++dir.listed;
  return true;
}

bool IsAllZero(const VBBSFileRecord& record) {
  // A listed record is told at once by its short description or file name:
  // the whole record (268 reserved zero bytes first) is compared only when
  // both begin with a zero byte.
  if (record.description[0] != '\0' || record.fileName[0] != '\0') return false;
  static const VBBSFileRecord kZero{};
  return std::memcmp(&record, &kZero, sizeof record) == 0;
}

// True when a fixed-width field holds only blanks up to its NUL; a field
// that starts with another character is told at once.
bool IsBlankField(const char* field, std::size_t width) {
  return (field[0] == ' ' || field[0] == '\0') && TrimmedLength(field, width) == 0;
}

// Returns a record's file name as shown: its 12 characters, control
// characters as '?', trailing blanks left out.
std::string ShownFileName(const VBBSFileRecord& record) {
  char name[13];
  CopyField(record.fileName, 12, name);
  char shown[13];
  ScreenText(name, shown, sizeof shown);
  return std::string(texttools::TrimTrailingBlanks(shown));
}

// What a dry run does for a file to be listed: builds its description as
// the real run would, and counts it. Returns false when an interrupt signal
// came meanwhile.
bool PlanListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                    const char* filePathField) {
  DescriptionSource source;
  BuildDescription(record, dbName, filePathField, SettingIsYes(run.settings.UseDIZ), run.loadBuffer,
                   run.descriptionText, &source);
  if (platform::PendingInterrupt() != 0) return false;
  NoteListedFile(run, record, dbName, source);
  return true;
}

// Reads every record of the database, its files kept open meanwhile, and
// lists the files to be listed (in a dry run, counts them). Returns how the
// conversion stopped.
Stop ConvertRecords(AreaxferRun& run, const char* name, const char* filePathField, int row) {
  const KeepVBBSFilesOpen keepOpen(kVBBSReadOnly);
  int32_t n = GetVBBSDbRecordCount(name);
  const VBBSFileRecord* next = GetVBBSDbFirstFileRecord(name);
  for (int32_t j = 1;; ++j) {
    // The reader's record lies in the library's buffers, which its next
    // call may change: the loop works on its own copy.
    const VBBSFileRecord record = *next;
    // The readers give an all-zero record at the end of the file; one that
    // stands inside the file is an unused slot.
    const bool zero = IsAllZero(record);
    // Within the records counted it is one; past them the file is counted
    // again (an open, a length and a close).
    if (zero && j > n) {
      n = GetVBBSDbRecordCount(name);
      if (j > n) return Stop::kDone;
    }
    const Stop stop = ShowProgress(run, j, n, record.fileName, row);
    if (stop != Stop::kDone) {
      run.counts.abortFile = ShownFileName(record);
      return stop;
    }
    const bool unused = IsBlankField(record.description, sizeof record.description) &&
                        IsBlankField(record.fileName, sizeof record.fileName);
    const auto list = run.options.dryRun ? PlanListedFile : WriteListedFile;
    if (record.status == 0 && !unused && !list(run, record, name, filePathField)) {
      run.counts.abortFile = ShownFileName(record);
      return Stop::kInterrupt;
    }
    if (run.dir.failed) return Stop::kDone;
    // An all-zero record may also be the end of the file, met just before a
    // running board appended more records: then the reader is past its
    // sequence. Reading on at the kept-open file's position takes the record
    // after an unused slot, or the first one appended at the end.
    next = zero ? GetVBBSDbFirstFileRecord(name) : GetVBBSDbNextFileRecord();
  }
}

// Where a database's DIR file goes: the conference files it is listed in
// and, in a map run, its rule and conference.
struct Destination {
  ConferenceUpdate& conference;
  const AreaRule* rule = nullptr;   // the map's rule, or nullptr
  MapConference* mapped = nullptr;  // the map's conference, or nullptr
};

// Returns the destination of database name: the conference of its rule in
// a map run (no rule: mapped is nullptr), else the one conference.
Destination DestinationOf(AreaxferRun& run, const char* name) {
  if (!run.map.active) return {run.conference};
  const AreaRule* rule = FindAreaRule(run.map.map, std::string_view(name, TrimmedLength(name, 8)));
  if (rule == nullptr) return {run.conference};
  MapConference& mapped = MapConferenceOf(run, rule->conference);
  return {mapped.update, rule, &mapped};
}

// What a dry run does for a database the filters let through: the plan's
// lines and its files counted, nothing created or appended. What the real
// run would refuse is noted as its failure, so the plan ends with its exit
// code 5.
RunEnd PlanConversion(AreaxferRun& run, const VBBSDbConfig& config, const char* name,
                      const char* description, const char* dirPath, const char* downloadPath,
                      const std::string& cutFrom, bool safe, bool repeated, const Destination& to) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  if (!safe || repeated) {
    NoteSkipped(run, config, repeated ? SkipReason::kRepeated : SkipReason::kNotCreated);
    progress.failed = true;
    return RunEnd{};
  }
  const bool recordFits =
      !SettingIsYes(settings.UpdatePCBDir) || DirListRecordFits(dirPath, settings.sortValue);
  if (!recordFits) progress.failed = true;
  if (!PlanDatabase(run, to.conference, name, description, dirPath, downloadPath, recordFits)) {
    progress.failed = true;
    return RunEnd{};
  }
  RunCounts& counts = run.counts;
  counts.planRecord = counts.planRecord && to.conference.dirListRecords;
  if (to.mapped != nullptr) PlanMappedDatabase(*to.rule);
  // A cut path would name another folder: no record and no line for it.
  const bool listing = (SettingIsYes(settings.UpdatePCBDir) && to.conference.dirListRecords) ||
                       to.conference.downloadPaths;
  if (listing && !cutFrom.empty()) {
    NoteCutDownloadPath(run, name, cutFrom);
    counts.planRecord = false;
    counts.planLine = false;
  }
  const Stop stop = ConvertRecords(run, name, config.filePath, 0);
  if (stop != Stop::kDone) return AbortedIn(run, stop, name);
  PlanDatabaseEnd(run, GetVBBSDbRecordCount(name));
  if (to.mapped != nullptr && SettingIsYes(settings.UpdatePCBDir)) {
    if (counts.planRecord) ++to.mapped->dirListRecords;
    if (counts.planLine) ++to.mapped->downloadPathLines;
  }
  return RunEnd{};
}

// Converts one database when the filters (and the map) let it through.
// Returns an end with exit code 0 to go on with the next database.
RunEnd ConvertDatabase(AreaxferRun& run, const VBBSDbConfig& config) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  DirWriter& dir = run.dir;
  char name[kNameSize];
  CopyField(config.name, 8, name);

  if (!PassesNameFilter(settings, name)) {
    NoteSkipped(run, config, SkipReason::kNameFilter);
    return RunEnd{};
  }
  ++run.counts.nameMatches;
  char drive[3];
  char downloadPath[kDownloadPathSize];
  std::string cutFrom;
  MakeDownloadPath(config.filePath, settings.MainVBBSDir, drive, downloadPath, &cutFrom);
  if (settings.DriveFilter[0] != '\0' && settings.DriveFilter[0] != drive[0]) {
    NoteSkipped(run, config, SkipReason::kDriveFilter, 0, drive);
    return RunEnd{};
  }
  ++run.counts.driveMatches;
  const Destination to = DestinationOf(run, name);
  if (run.map.active && to.mapped == nullptr) {
    NoteSkipped(run, config, SkipReason::kNotMapped);
    return RunEnd{};
  }
  // The DIR file's name: the map's DIRNAME, else the database's.
  char dirName[kMaxDirNameLength + 1];
  texttools::CopyBounded(dirName,
                         to.rule != nullptr && !to.rule->dirName.empty()
                             ? std::string_view(to.rule->dirName)
                             : std::string_view(name),
                         sizeof dirName);

  char dirPath[kDirPathSize];
  const bool safe = MakeDirFilePath(settings.DirListPath, dirName, dirPath);
  const std::string fileName = DirFileName(dirName);
  const std::vector<std::string>& used = progress.dirNames;
  const bool repeated = safe && std::find(used.begin(), used.end(), fileName) != used.end();
  // Taken from here on in the real run and the plan alike, also when the
  // DIR file then cannot be created.
  if (safe && !repeated) progress.dirNames.push_back(fileName);
  char description[sizeof config.description + 1];
  CopyField(config.description, sizeof config.description, description);
  description[TrimmedLength(description, sizeof config.description)] = '\0';

  if (run.options.dryRun) {
    return PlanConversion(run, config, name, description, dirPath, downloadPath, cutFrom, safe,
                          repeated, to);
  }

  ConferenceUpdate& conference = to.conference;
  const bool updating =
      safe && !repeated && SettingIsYes(settings.UpdatePCBDir) && conference.dirListRecords;
  const bool recordFits = updating && DirListRecordFits(dirPath, settings.sortValue);
  if (updating && !recordFits) {
    NoteFailure(progress, "\n\n*** Error, Directory list record for %s not written ***\n\n",
                dirPath);
  }

  char shownName[kNameSize];
  char shownDescription[sizeof description];
  ScreenText(name, shownName, sizeof shownName);
  ScreenText(description, shownDescription, sizeof shownDescription);
  CursorOff();
  platform::ConsolePrintf("Converting %-8.8s    %-32.32s", shownName, shownDescription);
  CursorOn();

  if (!safe) {
    SkipDatabase(progress, "\n\n*** Error, Unable to create %s ***\n\n", dirPath);
    NoteSkipped(run, config, SkipReason::kNotCreated);
    return RunEnd{};
  }
  if (repeated) {
    SkipDatabase(progress, "\n\n*** Error, %s was already written in this run ***\n\n", dirPath);
    NoteSkipped(run, config, SkipReason::kRepeated);
    return RunEnd{};
  }

  // Held exclusively while written: a second run writing the same folder
  // finds it locked and leaves it alone.
  dir.handle = CreateDirFile(run, dirPath);
  if (dir.handle < 0) {
    const bool locked = platform::LastDosError().code == kSharingViolation;
    SkipDatabase(progress,
                 locked ? "\n\n*** Error, %s is being written by another program ***\n\n"
                        : "\n\n*** Error, Unable to create %s ***\n\n",
                 dirPath);
    if (const long holder = locked ? platform::FileLockHolder(dirPath) : 0) {
      char shown[kDirPathSize];
      ScreenText(dirPath, shown, sizeof shown);
      platform::ErrorLine("%s is held by process %ld", shown, holder);
    }
    NoteSkipped(run, config, SkipReason::kNotCreated);
    return RunEnd{};
  }
  dir.failed = false;
  dir.used = 0;
  dir.written = 0;
  dir.listed = 0;
  std::snprintf(dir.path, sizeof dir.path, "%s", dirPath);
  dir.used += FormatDirHeading(DirReserve(dir, 400), config.description);

  // Listed in the conference only now that the DIR file stands, only with
  // its whole download path, and not again in a list appended to that
  // names it already.
  const bool pathCut = !cutFrom.empty() && (updating || conference.downloadPaths);
  if (pathCut) NoteCutDownloadPath(run, name, cutFrom);
  const bool listed = recordFits && !pathCut;
  const bool record = listed && !AlreadyListed(conference, ConferenceList::kDirList, dirPath);
  if (listed && !record) {
    TellAlreadyListed(dirPath, conference.dirListFile);
    ++run.counts.dirListRecordsThere;
  }
  if (record && WriteDirListRecord(conference, dirPath, downloadPath, config.description,
                                   settings.sortValue) < 0) {
    DirClose(dir);
    return EarlyEnd(kExitWriteFailed);
  }
  if (record) {
    ++run.counts.dirListRecords;
    if (to.mapped != nullptr) ++to.mapped->dirListRecords;
  }
  const bool pathLine = conference.downloadPaths && !pathCut;
  const bool line =
      pathLine && !AlreadyListed(conference, ConferenceList::kDownloadPaths, downloadPath);
  if (pathLine && !line) {
    TellAlreadyListed(downloadPath, conference.dlPathListFile);
    ++run.counts.downloadPathLinesThere;
  }
  if (line && !AppendDownloadPathLine(conference, downloadPath)) {
    DirClose(dir);
    return EarlyEnd(kExitWriteFailed);
  }
  if (line) {
    ++run.counts.downloadPathLines;
    if (to.mapped != nullptr) ++to.mapped->downloadPathLines;
  }

  const int row = (GetCursorPos() >> 8) & 0xFF;
  const Stop stop = ConvertRecords(run, name, config.filePath, row);
  if (stop != Stop::kDone) {
    DirClose(dir);
    return AbortedIn(run, stop, name);
  }

  if (!DirClose(dir)) {
    platform::ConsolePrintf(kUnableToWriteText, dirPath);
    NoteFailure(progress, kUnableToWriteText, dirPath);
    return RunEnd{};
  }
  ++run.counts.converted;
  platform::ConsoleMoveCursor(row, 55);
  CursorOff();
  platform::ConsolePrintf("%3i%c  %12.12s\n", 100, '%', "           ");
  return RunEnd{};
}

}  // namespace

RunEnd ConvertFileDatabases(AreaxferRun& run) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  progress = ConversionProgress{};
  progress.terminal = platform::StdoutIsTerminal() && !run.options.dryRun;
  // DATABASE.CFG is opened for every entry; each database keeps its own
  // files open while it is read.
  SetVBBSAccessMode(0, kVBBSReadOnly);
  for (;;) {
    VBBSDbConfig config;
    std::memcpy(&config, GetNextVBBSDbConfig(), sizeof config);
    if (config.name[0] == '\0') break;
    const char type = GetDBType(config.group);
    if (type != 'F') {
      NoteSkipped(run, config, SkipReason::kNotFileDatabase, type);
      continue;
    }
    if (settings.skipCdFlag && config.cdRom == 1) {
      NoteSkipped(run, config, SkipReason::kCdRom);
      continue;
    }
    // The limit counts every qualifying database, also those the filters
    // leave out afterwards.
    if (progress.qualifying >= settings.limit) {
      NoteLimitReached(run, config);
      // Only the log names the databases after it.
      if (run.log.handle >= 0) LeaveTheRest(run, kLimitText);
      return EarlyEnd(kExitLimit, true);
    }
    ++progress.qualifying;
    if (platform::PendingInterrupt() != 0) {
      char name[kNameSize];
      CopyField(config.name, 8, name);
      run.counts.abortFile.clear();
      const RunEnd end = AbortedIn(run, Stop::kInterrupt, name);
      NoteDatabaseLeft(run, config, kNotReachedText);
      run.counts.notReached = 1 + LeaveTheRest(run, kNotReachedText);
      return end;
    }
    const RunEnd end = ConvertDatabase(run, config);
    if (end.exitCode != 0) {
      if (run.counts.aborted) run.counts.notReached = LeaveTheRest(run, kNotReachedText);
      return end;
    }
  }
  ReportUnmatchedFilters(run);
  if (progress.failed) return EarlyEnd(kExitWriteFailed, true, progress.failureText);
  // Told on the error output only: the screen ends as after a whole run.
  if (run.counts.pathsCut > 0 || run.conference.unavailable)
    return EarlyEnd(kExitWriteFailed, true);
  return RunEnd{};
}

}  // namespace areaxfer
