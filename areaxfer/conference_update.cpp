// The conference update: PCBoard's configuration and the conference record
// are read once, the operator decides about existing files, and every
// converted database then adds a directory list record and a download path
// line.
#include "areaxfer/conference_update.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "areaxfer/areaxfer_screens.h"
#include "pcboard/conference.h"
#include "pcboard/pcb_startup.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/undo_command.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr int kExitAborted = 2;
constexpr int kExitNoPcboardDat = 4;
constexpr int kExitWriteFailed = 5;
constexpr int kSharingViolation = 32;          // DOS error: the file is locked
constexpr std::size_t kDescriptionField = 34;  // VBBSDbConfig description
constexpr std::size_t kPathSize = kConferencePathSize;
static_assert(kPathSize == sizeof(ConferenceRecord::DirListFile));
static_assert(kPathSize == sizeof(ConferenceRecord::DlPathListFile));

const char kUnableToOpenOrCreate[] = "\n\n*** Error, Unable to open or create %s ***\n\n";

// Prints format with one path argument, shown safely.
void PrintWithPath(const char* format, const char* path) {
  char shown[128];
  ScreenText(path, shown, sizeof shown);
  platform::ConsolePrintf(format, shown);
}

// The end after the operator answered X, or an interrupt signal came at the
// question: the closing box and its text.
RunEnd Aborted() {
  const int code =
      platform::PendingInterrupt() != 0 ? InterruptExitCode(kExitAborted) : kExitAborted;
  return EarlyEnd(code, true, "\n\n*** Directory conversion was aborted ***\n\n");
}

RunEnd GoOn() { return RunEnd{}; }

const char kInUse[] = "\n\n*** Error, %s is in use by %s ***\n\n";

// Appends size bytes of data whole at the end of the list open at handle: a
// write that falls short is cut back to the length before it, so that the
// file ends at its last whole record or line. Returns true when written.
bool AppendWhole(int handle, const void* data, std::size_t size) {
  const int64_t before = platform::FileSeek(handle, 0, 2);
  bool written = before >= 0 && platform::FileWrite(handle, data, size) == static_cast<long>(size);
  if (!written && before >= 0) platform::FileTruncate(handle, before);
  return written;
}

// Opens and locks the list at path into *handle. Returns an end with exit
// code 0, or 5 after the message: held by another run, or not a list that
// can be opened or created.
RunEnd HoldList(const char* path, int* handle, bool* made) {
  bool created = false;
  *handle = platform::FileOpenList(path, &created);
  if (made != nullptr) *made = created;
  if (*handle > 0) return GoOn();
  if (platform::LastDosError().code == kSharingViolation) {
    char shown[128];
    ScreenText(path, shown, sizeof shown);
    platform::ConsolePrintf(kInUse, shown, platform::FileHolderName(path).c_str());
  } else {
    PrintWithPath(kUnableToOpenOrCreate, path);
  }
  *handle = -1;
  return EarlyEnd(kExitWriteFailed);
}

// Holds an existing list (or a link in its place, which must lead to one)
// before the questions. Returns an end with exit code 0, or 5 (see
// HoldList).
RunEnd HoldExistingList(const char* path, int* handle, bool dryRun) {
  if (dryRun || path[0] == '\0') return GoOn();
  if (!platform::PathExists(path) && !platform::IsLink(path)) return GoOn();
  return HoldList(path, handle, nullptr);
}

// The conference data could not be had: the conversion runs without updates.
void GiveUpConference(ConverterSettings& settings) {
  platform::ConsoleWrite("\n\n*** ERROR, Unable to get PCBoard configuration info ***\n\n");
  std::strcpy(settings.UpdatePCBDir, "N");
  CloseConferenceFiles();
}

// The conference asked for is not there, or its files cannot be read: told
// on the error output with what there is; the run converts without updates
// and ends with exit code 5.
void ConferenceUnavailable(ConverterSettings& settings, ConferenceUpdate& update,
                           const std::string& why) {
  GiveUpConference(settings);
  update.unavailable = true;
  platform::ErrorLine(
      "conference %d was not updated: %s; the DIR files are written without it, and the exit "
      "code is 5",
      settings.conferenceNumber, why.c_str());
}

// Asks about an existing conference file of conference number; what names
// the file's use in the question, skipText the S answer. Returns answer
// when one was given for every question; else the key, or 'O' when not
// asking; a dry run takes 'A' where it would ask.
int AskAboutFile(const ConverterSettings& settings, int number, const char* path, const char* what,
                 const char* skipText, bool dryRun, char answer) {
  if (answer != 0) return answer;
  if (!settings.askFlag) return 'O';
  if (dryRun) return 'A';
  PrintWithPath("\n\nFile \"%s\" Exists,\n", path);
  platform::ConsolePrintf("This your %s for conference %i.\n", what, number);
  platform::ConsoleWrite("\nEnter one of the following options:\n");
  platform::ConsoleWrite("\n\n  O  -  overwrite the file with new converted data\n");
  platform::ConsoleWrite("\n  A  -  append the converted data to the end of the existing data\n");
  platform::ConsolePrintf("\n  S  -  skip updating the %s and continue\n", skipText);
  platform::ConsoleWrite("\n  X  -  exit the directory conversion program completely\n");
  platform::ConsoleWrite("\n\nEnter your choice (O,A,S,X) :");
  platform::ConsoleFlush();
  int key = platform::ReadKey();
  platform::ConsoleWrite("\n");
  return key;
}

// Copies text (up to its NUL or textBound) into a field of width bytes,
// blank-padded, cut to width.
void PadInto(char* field, std::size_t width, const char* text, std::size_t textBound) {
  const std::size_t bound = textBound < width ? textBound : width;
  texttools::PutField(field, width, texttools::FieldText(text, bound));
}

// Returns text without trailing blanks and NULs, in capitals.
std::string ListKey(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0' || text[end - 1] == '\t')) {
    --end;
  }
  std::string key(text.substr(0, end));
  for (char& c : key) c = texttools::UpperAscii(c);
  return key;
}

// Returns the bytes of the list at path, through the run's own handle of it
// when it holds one (the lock keeps any other open out), or "" when it
// cannot be read.
std::string ReadList(const char* path, int heldHandle) {
  std::string bytes;
  const int handle = heldHandle > 0 ? heldHandle : platform::FileOpenRegular(path);
  if (handle < 0) return bytes;
  if (heldHandle > 0) platform::FileSeek(handle, 0, SEEK_SET);
  char block[4096];
  long n;
  while ((n = platform::FileRead(handle, block, sizeof block)) > 0) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  if (heldHandle > 0) {
    platform::FileSeek(handle, 0, SEEK_END);
  } else {
    platform::FileClose(handle);
  }
  return bytes;
}

// A with list's existing entries: they are not added again.
void AppendTo(ListedEntries& listed, std::vector<std::string> entries) {
  listed.appending = true;
  listed.entries = std::move(entries);
}

}  // namespace

std::vector<std::string> DirListPaths(const std::string& bytes) {
  std::vector<std::string> paths;
  for (std::size_t at = 0; at + sizeof(DirListRecord) <= bytes.size();
       at += sizeof(DirListRecord)) {
    paths.push_back(ListKey(std::string_view(bytes).substr(at, sizeof DirListRecord::dirFilePath)));
  }
  return paths;
}

std::vector<std::string> DownloadPathLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = ListKey(std::string_view(bytes).substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool AlreadyListed(ConferenceUpdate& update, ConferenceList list, const char* path) {
  ListedEntries& listed =
      list == ConferenceList::kDirList ? update.dirListEntries : update.dlPathEntries;
  if (!listed.appending) return false;
  // Only what the list held before the run counts: two databases of one run
  // with one download path each get their line, as without a list to append
  // to.
  const std::string key = ListKey(path);
  return std::find(listed.entries.begin(), listed.entries.end(), key) != listed.entries.end();
}

RunEnd LoadPcboardConfiguration(const ConverterSettings& settings) {
  if (settings.sortValue > kHighestDirSortValue) {
    char shown[sizeof settings.DirSortOrder];
    ScreenText(settings.DirSortOrder, shown, sizeof shown);
    platform::ConsolePrintf(
        "\n\n*** Error, DirSortOrder %s is not a PCBoard sort order (0 to 4) ***\n\n", shown);
    return EarlyEnd(kExitWriteFailed);
  }
  if (!platform::PathExists(settings.PCBDAT)) {
    PrintWithPath("\n\n*** Unable to open %s ***\n\n", settings.PCBDAT);
    return EarlyEnd(kExitNoPcboardDat);
  }
  InitPcbEnvironment(settings.PCBDAT);
  // The start-up makes Ctrl-C harmless; here it is to abort as X does.
  platform::CatchInterruptSignals();
  return GoOn();
}

std::string ConferencesThere(const char* pcbdatPath) {
  char shown[128];
  ScreenText(pcbdatPath, shown, sizeof shown);
  return std::string(shown) + " has conferences 0 to " + std::to_string(HighestConferenceNumber()) +
         " (HighestConference, its line 108)";
}

ConferencePaths ReadConferencePaths(ConferenceUpdate& update) {
  ConferenceRecord record;
  const int read = ReadConferenceRecord(static_cast<uint16_t>(update.number), record);
  if (read > 0) return ConferencePaths::kNotThere;
  if (read < 0) return ConferencePaths::kUnreadable;
  if (record.DirListFile[0] == '\0') return ConferencePaths::kNoDirList;
  // The path fields are 33 bytes, terminated when shorter.
  CopyBounded(update.dirListFile, record.DirListFile, kPathSize);
  CopyBounded(update.dlPathListFile, record.DlPathListFile, kPathSize);
  return ConferencePaths::kRead;
}

RunEnd HoldConferenceLists(ConferenceUpdate& update, bool dryRun) {
  // Both lists are held before any question: a second run stops here.
  update.dirListExisted = platform::PathExists(update.dirListFile);
  RunEnd held = HoldExistingList(update.dirListFile, &update.dirList, dryRun);
  if (held.exitCode == 0 && update.dirListExisted) {
    held = HoldExistingList(update.dlPathListFile, &update.dlPathList, dryRun);
  }
  return held;
}

RunEnd AskAboutConferenceFiles(const ConverterSettings& settings, ConferenceUpdate& update,
                               char answer, bool dryRun) {
  if (!platform::PathExists(update.dirListFile)) {
    // Created by the first record; the download path list is left alone.
    return GoOn();
  }
  int key =
      AskAboutFile(settings, update.number, update.dirListFile, "file directory configuration",
                   "PCBoard conference file configuration", dryRun, answer);
  if (key == 'O' || key == 'o') {
    update.replaceDirList = true;
  } else if (key == 'S' || key == 's') {
    update.dirListRecords = false;
  } else if (key != 'A' && key != 'a') {
    return Aborted();
  } else {
    AppendTo(update.dirListEntries, DirListPaths(ReadList(update.dirListFile, update.dirList)));
  }

  // A conference without a download path list has no list to update.
  update.downloadPaths = update.dlPathListFile[0] != '\0';
  if (!update.downloadPaths || !platform::PathExists(update.dlPathListFile)) return GoOn();
  if (settings.askFlag && !dryRun && answer == 0) ShowBanner();
  key = AskAboutFile(settings, update.number, update.dlPathListFile, "file Download path",
                     "DLPATH file", dryRun, answer);
  if (key == 'O' || key == 'o') {
    update.replaceDlPathList = true;
  } else if (key == 'S' || key == 's') {
    update.downloadPaths = false;
  } else if (key != 'A' && key != 'a') {
    return Aborted();
  } else {
    AppendTo(update.dlPathEntries,
             DownloadPathLines(ReadList(update.dlPathListFile, update.dlPathList)));
  }
  return GoOn();
}

RunEnd ClearDownloadPathList(ConferenceUpdate& update) {
  // A missing directory list is made (and held) by this run; the download
  // path list is then left alone.
  if (!update.dirListExisted) {
    if (!platform::JournalChange(update.journal, platform::UndoChange::kCreate,
                                 update.dirListFile)) {
      PrintWithPath(kUnableToOpenOrCreate, update.dirListFile);
      return EarlyEnd(kExitWriteFailed);
    }
    return HoldList(update.dirListFile, &update.dirList, &update.dirListMade);
  }
  if (!update.replaceDlPathList) return GoOn();
  update.replaceDlPathList = false;
  // A list kept as a link is emptied through it; a plain one is gone until
  // the first line makes it again. The journal keeps its bytes first.
  const bool link = platform::IsLink(update.dlPathListFile);
  if (!platform::JournalChange(
          update.journal, link ? platform::UndoChange::kRewrite : platform::UndoChange::kReplace,
          update.dlPathListFile, update.dlPathList)) {
    PrintWithPath(kUnableToOpenOrCreate, update.dlPathListFile);
    return EarlyEnd(kExitWriteFailed);
  }
  if (link) {
    if (platform::FileReplaceContents(update.dlPathList) != 0) {
      PrintWithPath(kUnableToOpenOrCreate, update.dlPathListFile);
      return EarlyEnd(kExitWriteFailed);
    }
  } else {
    platform::FileDelete(update.dlPathListFile);
    if (update.dlPathList > 0) platform::FileClose(update.dlPathList);
    update.dlPathList = -1;
  }
  return GoOn();
}

RunEnd PrepareConferenceUpdate(ConverterSettings& settings, ConferenceUpdate& update, bool dryRun,
                               char answer, const std::function<RunEnd()>& beforeChanges) {
  const RunEnd loaded = LoadPcboardConfiguration(settings);
  if (loaded.exitCode != 0) return loaded;

  platform::UndoJournal* journal = update.journal;
  update = ConferenceUpdate{};
  update.number = settings.conferenceNumber;
  update.journal = journal;
  if (OpenConferenceFiles() != 0) {
    ConferenceUnavailable(settings, update,
                          "the conference data file " + ConferenceDataPath() +
                              " cannot be opened; " + ConferencesThere(settings.PCBDAT));
    return GoOn();
  }
  switch (ReadConferencePaths(update)) {
    case ConferencePaths::kRead: break;
    case ConferencePaths::kNotThere:
      ConferenceUnavailable(settings, update,
                            ConferencesThere(settings.PCBDAT) + "; /FC= (FileConfNo) names one");
      return GoOn();
    case ConferencePaths::kUnreadable:
      ConferenceUnavailable(settings, update,
                            "its record in " + ConferenceDataPath() + " cannot be read whole; " +
                                ConferencesThere(settings.PCBDAT));
      return GoOn();
    case ConferencePaths::kNoDirList:
      // A conference without a directory list file has nothing to update.
      GiveUpConference(settings);
      return GoOn();
  }
  // The lists are known: the outputs are checked before they are held.
  RunEnd end = beforeChanges ? beforeChanges() : GoOn();
  if (end.exitCode == 0) end = HoldConferenceLists(update, dryRun);
  if (end.exitCode == 0) end = AskAboutConferenceFiles(settings, update, answer, dryRun);
  CloseConferenceFiles();
  if (end.exitCode == 0 && !dryRun) end = ClearDownloadPathList(update);
  // S at the first question: no directory list record in this run.
  if (!update.dirListRecords) std::strcpy(settings.UpdatePCBDir, "N");
  return end;
}

void FinishConferenceUpdate(ConferenceUpdate& update) {
  if (update.dirList > 0) {
    if (update.dirListMade && platform::FileLength(update.dirList) == 0) {
      platform::FileDelete(update.dirListFile);
    }
    platform::FileClose(update.dirList);
  }
  if (update.dlPathList > 0) platform::FileClose(update.dlPathList);
  update.dirList = -1;
  update.dlPathList = -1;
  update.dirListMade = false;
}

DirListRecord FormatDirListRecord(const char* dirFilePath, const char* downloadPath,
                                  const char* description, uint8_t sortValue) {
  DirListRecord record;
  PadInto(record.dirFilePath, sizeof record.dirFilePath, dirFilePath, sizeof record.dirFilePath);
  PadInto(record.downloadPath, sizeof record.downloadPath, downloadPath,
          sizeof record.downloadPath);
  PadInto(record.description, sizeof record.description, description, kDescriptionField);
  record.sortValue = sortValue;
  return record;
}

bool DirListRecordFits(const char* dirFilePath, uint8_t sortValue) {
  if (sortValue > kHighestDirSortValue) {
    platform::ConsolePrintf("\n\n*** Error, Sort order %u is not a PCBoard sort order ***\n\n",
                            sortValue);
    return false;
  }
  if (std::strlen(dirFilePath) > sizeof DirListRecord::dirFilePath) {
    // PCBoard would look for a file of the cut name.
    PrintWithPath("\n\n*** Error, DIR file path %s is longer than 30 characters ***\n\n",
                  dirFilePath);
    return false;
  }
  return true;
}

int WriteDirListRecord(ConferenceUpdate& update, const char* dirFilePath, const char* downloadPath,
                       const char* description, uint8_t sortValue) {
  if (!DirListRecordFits(dirFilePath, sortValue)) return 1;
  DirListRecord record = FormatDirListRecord(dirFilePath, downloadPath, description, sortValue);
  // The first record notes the change in the journal: an append, or the
  // list rewritten in place through the handle held since the preparation.
  if (!update.dirListNoted) {
    const platform::UndoChange change =
        update.replaceDirList ? platform::UndoChange::kRewrite : platform::UndoChange::kAppend;
    if (!platform::JournalChange(update.journal, change, update.dirListFile, update.dirList)) {
      PrintWithPath(kUnableToOpenOrCreate, update.dirListFile);
      return -1;
    }
    update.dirListNoted = true;
  }
  if (update.dirList < 0) {
    bool made = false;
    update.dirList = platform::FileOpenList(update.dirListFile, &made);
    if (update.dirList < 0) {
      PrintWithPath(kUnableToOpenOrCreate, update.dirListFile);
      return -1;
    }
  }
  if (update.replaceDirList && platform::FileReplaceContents(update.dirList) != 0) {
    PrintWithPath(kUnableToOpenOrCreate, update.dirListFile);
    return -1;
  }
  if (!AppendWhole(update.dirList, &record, sizeof record)) {
    PrintWithPath(kUnableToWriteText, update.dirListFile);
    return -1;
  }
  update.replaceDirList = false;
  return 0;
}

bool AppendDownloadPathLine(ConferenceUpdate& update, const char* downloadPath) {
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%s\r\n", downloadPath);
  if (!update.dlPathListNoted) {
    if (!platform::JournalChange(update.journal, platform::UndoChange::kAppend,
                                 update.dlPathListFile)) {
      PrintWithPath(kUnableToOpenOrCreate, update.dlPathListFile);
      return false;
    }
    update.dlPathListNoted = true;
  }
  if (update.dlPathList < 0) {
    bool made = false;
    update.dlPathList = platform::FileOpenList(update.dlPathListFile, &made);
    if (update.dlPathList < 0) {
      PrintWithPath(kUnableToOpenOrCreate, update.dlPathListFile);
      return false;
    }
  }
  // A download path has at most 31 characters: the line always fits.
  const bool fits = length > 0 && static_cast<std::size_t>(length) < sizeof line;
  if (!fits || !AppendWhole(update.dlPathList, line, static_cast<std::size_t>(length))) {
    PrintWithPath(kUnableToWriteText, update.dlPathListFile);
    return false;
  }
  return true;
}

}  // namespace areaxfer
