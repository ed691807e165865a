// The conference update: PCBoard's configuration and the conference record
// are read once, the operator decides about existing files, and every
// converted database then adds a directory list record and a download path
// line.
#include "areaxfer/conference_update.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "areaxfer/areaxfer_screens.h"
#include "pcboard/conference.h"
#include "pcboard/pcb_startup.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr int kExitAborted = 2;
constexpr int kExitNoPcboardDat = 4;
constexpr int kExitWriteFailed = 5;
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

// Appends size bytes of data whole to the file open at handle (for
// appending): a write that falls short is cut back to the length before it,
// so that the file ends at its last whole record or line. Closes the handle.
// Returns true when written and closed.
bool AppendWhole(int handle, const void* data, std::size_t size) {
  const int64_t before = platform::FileLength(handle);
  bool written = before >= 0 && platform::FileWrite(handle, data, size) == static_cast<long>(size);
  if (!written && before >= 0) platform::FileTruncate(handle, before);
  return platform::FileClose(handle) == 0 && written;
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

// Returns what the loaded PCBOARD.DAT at path has: its conferences.
std::string ConferencesThere(const char* path) {
  char shown[128];
  ScreenText(path, shown, sizeof shown);
  const int highest = HighestConferenceNumber();
  return std::string(shown) + " has conferences 0 to " + std::to_string(highest) +
         " (HighestConference, its line 108)";
}

// Asks about an existing conference file; what names the file's use in the
// question, skipText the S answer. Returns the key, or 'O' when not asking;
// a dry run takes 'A' where it would ask.
int AskAboutFile(const ConverterSettings& settings, const char* path, const char* what,
                 const char* skipText, bool dryRun) {
  if (!settings.askFlag) return 'O';
  if (dryRun) return 'A';
  PrintWithPath("\n\nFile \"%s\" Exists,\n", path);
  platform::ConsolePrintf("This your %s for conference %i.\n", what, settings.conferenceNumber);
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

}  // namespace

RunEnd PrepareConferenceUpdate(ConverterSettings& settings, ConferenceUpdate& update, bool dryRun) {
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

  update = ConferenceUpdate{};
  if (OpenConferenceFiles() != 0) {
    ConferenceUnavailable(settings, update,
                          "the conference data file " + ConferenceDataPath() +
                              " cannot be opened; " + ConferencesThere(settings.PCBDAT));
    return GoOn();
  }
  ConferenceRecord record;
  const int read = ReadConferenceRecord(static_cast<uint16_t>(settings.conferenceNumber), record);
  if (read > 0) {
    ConferenceUnavailable(settings, update,
                          ConferencesThere(settings.PCBDAT) + "; /FC= (FileConfNo) names one");
    return GoOn();
  }
  if (read < 0) {
    ConferenceUnavailable(settings, update,
                          "its record in " + ConferenceDataPath() + " cannot be read whole; " +
                              ConferencesThere(settings.PCBDAT));
    return GoOn();
  }
  if (record.DirListFile[0] == '\0') {
    // A conference without a directory list file has nothing to update.
    GiveUpConference(settings);
    return GoOn();
  }
  // The path fields are 33 bytes, terminated when shorter.
  CopyBounded(update.dirListFile, record.DirListFile, kPathSize);
  CopyBounded(update.dlPathListFile, record.DlPathListFile, kPathSize);

  if (!platform::PathExists(update.dirListFile)) {
    // Created by the first record; the download path list is left alone.
    CloseConferenceFiles();
    return GoOn();
  }
  int answer = AskAboutFile(settings, update.dirListFile, "file directory configuration",
                            "PCBoard conference file configuration", dryRun);
  if (answer == 'O' || answer == 'o') {
    update.replaceDirList = true;
  } else if (answer == 'S' || answer == 's') {
    std::strcpy(settings.UpdatePCBDir, "N");
  } else if (answer != 'A' && answer != 'a') {
    CloseConferenceFiles();
    return Aborted();
  }

  // A conference without a download path list has no list to update.
  update.downloadPaths = update.dlPathListFile[0] != '\0';
  if (!update.downloadPaths || !platform::PathExists(update.dlPathListFile)) {
    CloseConferenceFiles();
    return GoOn();
  }
  if (settings.askFlag && !dryRun) ShowBanner();
  answer =
      AskAboutFile(settings, update.dlPathListFile, "file Download path", "DLPATH file", dryRun);
  if (answer == 'O' || answer == 'o') {
    if (!dryRun) platform::FileDelete(update.dlPathListFile);
  } else if (answer == 'S' || answer == 's') {
    update.downloadPaths = false;
  } else if (answer != 'A' && answer != 'a') {
    CloseConferenceFiles();
    return Aborted();
  }
  CloseConferenceFiles();
  return GoOn();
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
  const int handle = update.replaceDirList ? platform::FileCreateThroughLink(update.dirListFile)
                                           : platform::FileOpenAppend(update.dirListFile);
  if (handle < 0) {
    PrintWithPath(kUnableToOpenOrCreate, update.dirListFile);
    return -1;
  }
  if (!AppendWhole(handle, &record, sizeof record)) {
    PrintWithPath(kUnableToWriteText, update.dirListFile);
    return -1;
  }
  update.replaceDirList = false;
  return 0;
}

bool AppendDownloadPathLine(const ConferenceUpdate& update, const char* downloadPath) {
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%s\r\n", downloadPath);
  const int handle = platform::FileOpenAppend(update.dlPathListFile);
  if (handle < 0) {
    PrintWithPath(kUnableToOpenOrCreate, update.dlPathListFile);
    return false;
  }
  // A download path has at most 31 characters: the line always fits.
  const bool fits = length > 0 && static_cast<std::size_t>(length) < sizeof line;
  if (!fits) platform::FileClose(handle);  // AppendWhole closes it otherwise
  if (!fits || !AppendWhole(handle, line, static_cast<std::size_t>(length))) {
    PrintWithPath(kUnableToWriteText, update.dlPathListFile);
    return false;
  }
  return true;
}

}  // namespace areaxfer
