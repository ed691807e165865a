#include "userxfer/userxfer_run.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "userxfer/expiration.h"
#include "userxfer/field_text.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitAborted = 6;
constexpr int kExitNotWritten = 9;

// User numbers of the VBBS user file are 16-bit.
constexpr int kHighestUserNumber = 32767;

const char kFormatNotValid[] = "\n *** Expiration date format not valid *** \n";
const char kAborted[] = "\nConversion Aborted by User\n";

// The run whose outputs the program's end still writes: the VBBS library
// ends the program from inside a read. The exit hooks run from ExitProgram
// or the C library's exit, never inside a signal handler: the interrupt
// signals only leave a request (platform::CatchInterruptSignals).
UserxferRun* runAtExit = nullptr;

void FlushOutputsAtExit() {
  if (runAtExit == nullptr) return;
  UserxferRun& run = *runAtExit;
  if (run.converting) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "\n *** Conversion stopped after %d users: the VBBS user file could not be"
                  " read *** \n",
                  run.converted);
    WriteReport(run.report, text);
  }
  FlushRunOutputs(run);
}

std::string WritingError(const std::string& path) {
  return "\n\n***  ERROR writing " + path + " ***\n";
}

std::string OpeningError(const char* path) {
  return std::string("\n\n***  ERROR opening ") + path + " ***\n";
}

// Writes the waiting USERS records. Returns false, after the message on the
// screen and in the report, when the write failed: USERS then ends at the
// last whole record that was written before.
bool FlushUsers(UserxferRun& run) {
  if (FlushWhole(run.users, sizeof(PcbUserRecord))) return true;
  ShowAndReport(run.report, WritingError(run.usersPath).c_str());
  return false;
}

// Appends one USERS record. Returns false when writing the block before it
// failed (see FlushUsers); the record is then not written.
bool PutUsersRecord(UserxferRun& run, const PcbUserRecord& record) {
  if (!OutputFits(run.users, sizeof record) && !FlushUsers(run)) return false;
  AppendOutput(run.users, &record, sizeof record);
  return true;
}

// A failed USERS.INF write: the file ends at its last whole record and takes
// no more; the message goes on the screen and into the report, and the run
// ends with 9 once USERS is written.
void InfNotWritten(UserxferRun& run) {
  run.infIncomplete = true;
  ShowAndReport(run.report, WritingError(run.infPath).c_str());
}

// Opens USERFILE.DAT for reading by itself. Returns a handle, or -1.
int OpenUserFile() {
  const VBBSPaths* paths = GetVBBSPaths();
  char dataPath[sizeof paths->dataPath + 1] = {};
  for (std::size_t i = 0; i < sizeof paths->dataPath && paths->dataPath[i] != '\0'; ++i) {
    dataPath[i] = paths->dataPath[i];
  }
  char path[sizeof dataPath + 16];
  if (MakeFilePath(dataPath, "USERFILE.DAT", path) != 0) return -1;
  return platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
}

// Returns true when the user file holds a user after the last one that a
// 16-bit user number can reach.
bool MoreUsersThanNumbers() {
  int handle = OpenUserFile();
  if (handle < 0) return false;
  char first = 0;
  bool more = platform::FileSeek(handle, int64_t{kHighestUserNumber} * sizeof(VBBSUserRecord), 0) >= 0 &&
              platform::FileRead(handle, &first, 1) == 1 && first != '\0';
  platform::FileClose(handle);
  return more;
}

// Returns the number of whole records after record emptyRecord, up to the
// highest user number, whose alias is not empty: users the loop did not
// reach.
int UsersAfter(int emptyRecord) {
  int handle = OpenUserFile();
  if (handle < 0) return 0;
  int found = 0;
  if (platform::FileSeek(handle, int64_t{emptyRecord} * sizeof(VBBSUserRecord), 0) >= 0) {
    std::vector<VBBSUserRecord> block(64);
    for (int n = emptyRecord + 1; n <= kHighestUserNumber;) {
      const long got = platform::FileRead(handle, block.data(), block.size() * sizeof block[0]);
      if (got <= 0) break;
      const long records = got / static_cast<long>(sizeof block[0]);
      for (long i = 0; i < records && n <= kHighestUserNumber; ++i, ++n) {
        if (block[static_cast<std::size_t>(i)].alias[0] != '\0') ++found;
      }
      if (got < static_cast<long>(block.size() * sizeof block[0])) break;
    }
  }
  platform::FileClose(handle);
  return found;
}

// Asks before USERS is overwritten. Returns true when the answer is Y; an
// interrupt signal ends the wait as a "no".
bool ConfirmOverwrite(const char* usersPath, const char* infPath) {
  platform::ConsolePrintf("\n\nWARNING, %s file already exists!\n\n", usersPath);
  platform::ConsolePrintf("Do you want to overwrite %s and %s ? (Y or N) :", usersPath, infPath);
  char answer[80] = {};
  bool answered = platform::ReadInputLine(answer, sizeof answer);
  platform::ConsoleWrite("\n");
  return answered && (answer[0] == 'Y' || answer[0] == 'y') && platform::PendingInterrupt() == 0;
}

// Ends the run for a caught interrupt signal: Ctrl-C (SIGINT) is the
// operator's abort, SIGTERM and SIGHUP end it as the shell's convention
// counts a signal. Returns the exit code.
int InterruptedEnd(UserxferRun& run, int signalNumber) {
  if (signalNumber == SIGINT) {
    ShowAndReport(run.report, kAborted);
    return kExitAborted;
  }
  char text[96];
  std::snprintf(text, sizeof text, "\n *** Conversion stopped by %s after %d users *** \n",
                signalNumber == SIGHUP ? "SIGHUP" : "SIGTERM", run.converted);
  ShowAndReport(run.report, text);
  return 128 + signalNumber;
}

// The text of an Extra field for a message: up to its first NUL, without
// trailing blanks, bytes outside printable ASCII as '?'.
std::string ShownFieldText(const char* field) {
  std::string text(TrimTrailingBlanks(FieldText(field, 12)));
  for (char& c : text) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}

// The warning of a user whose expiration date is not a date: into the
// report, or on the error output when there is none.
void WarnNotADate(UserxferRun& run, int userNumber, const VBBSUserRecord& record,
                  const PcbUserRecord& pcbRecord) {
  ++run.dateWarnings;
  const std::string text =
      "\n *** Warning,  Expiration date " +
      ShownFieldText(VBBSUserExtra(record, run.conversion.extraNumber)) + " of user " +
      std::to_string(userNumber) + " is not a date: written as " +
      std::string(pcbRecord.expirationDate, 6) + " *** \n";
  if (!WriteReport(run.report, text.c_str())) platform::ErrorWrite(text.c_str());
}

// How the user loop ended.
enum class LoopEnd { kUsersDone, kUsersNotWritten, kInterrupted };

// Converts user after user into the outputs, up to the first empty alias.
// Sets *exitCode to 9 when users are left unconverted; *signalNumber to the
// interrupt that ended the loop.
LoopEnd ConvertEveryUser(UserxferRun& run, int* exitCode, int* signalNumber) {
  run.converting = true;
  for (int n = 1;; ++n) {
    if ((*signalNumber = platform::PendingInterrupt()) != 0) return LoopEnd::kInterrupted;
    if (n > kHighestUserNumber) {
      if (MoreUsersThanNumbers()) {
        ShowAndReport(run.report, "\n *** Users after number 32767 cannot be converted *** \n");
        *exitCode = kExitNotWritten;
      }
      return LoopEnd::kUsersDone;
    }
    const VBBSUserRecord record = *GetVBBSUser(static_cast<int16_t>(n));
    if (record.alias[0] == '\0') {
      if (const int left = UsersAfter(n); left > 0) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "\n *** Record %d has an empty alias: %d %s after it %s not converted *** \n",
                      n, left, left == 1 ? "user" : "users", left == 1 ? "was" : "were");
        ShowAndReport(run.report, text);
        *exitCode = kExitNotWritten;
      }
      return LoopEnd::kUsersDone;
    }
    bool notADate = false;
    const PcbUserRecord pcbRecord = ConvertVBBSUser(n, record, run.conversion, &notADate);
    if (notADate) WarnNotADate(run, n, record, pcbRecord);
    if (!WriteInfUser(run.inf, record, pcbRecord)) InfNotWritten(run);
    WriteReportUserLine(run.report, n, pcbRecord);
    if (!PutUsersRecord(run, pcbRecord)) return LoopEnd::kUsersNotWritten;
    ++run.securityCounts[pcbRecord.securityLevel];
    ++run.converted;
  }
}

// Writes what USERS.INF and USERS still hold and closes them. Returns false
// when USERS could not be written.
bool CloseOutputs(UserxferRun& run, int usersHandle, int infHandle) {
  run.converting = false;
  if (run.inf.records.handle != 0 && !FlushInfFile(run.inf)) InfNotWritten(run);
  run.inf.records.handle = 0;
  const bool usersWritten = FlushUsers(run);
  run.users.handle = 0;
  if (infHandle != 0) platform::FileClose(infHandle);
  platform::FileClose(usersHandle);
  return usersWritten;
}

}  // namespace

void FlushRunOutputs(UserxferRun& run) {
  if (run.inf.records.handle != 0 && !FlushInfFile(run.inf)) InfNotWritten(run);
  if (run.users.handle != 0) FlushUsers(run);
  FlushReport(run.report);
}

int ConvertUsers(UserxferRun& run, int argc, char** argv) {
  // Ctrl-C, SIGTERM and SIGHUP become requests that the run answers at its
  // next step, so that the outputs are always closed whole.
  platform::CatchInterruptSignals();
  UserConversionSettings& settings = run.settings;
  settings = ReadUserSettings();
  ApplyUserSwitches(&settings, argc, argv);

  // USERS.INF's conference area must fit its 16-bit size: refuse at once.
  if (settings.HighestConference < 0 || settings.HighestConference > kHighestInfConference) {
    platform::ConsolePrintf(
        "\n *** Highest conference %ld is not valid: USERS.INF holds conferences 0 to %ld *** \n",
        settings.HighestConference, kHighestInfConference);
    return kExitNotWritten;
  }

  SetVBBSMainDir(settings.MainVBBSDir);
  // The user file is only read, so read access is all the run asks for.
  SetVBBSAccessMode(1, kVBBSReadOnly);

  NormaliseDateFormat(&settings);
  const int extraNumber = ExtraNumberOf(settings);
  run.infPath = InfFilePath(settings);
  run.conversion.expiredSecurityLevel = settings.ExpiredSecurityLevel;

  runAtExit = &run;
  platform::AddExitHook(FlushOutputsAtExit);
  if (OpenReport(run.report, settings.Report)) {
    WriteReportBanner(run.report, settings.PCBuser, run.infPath.c_str(), extraNumber,
                      settings.DateFormat, settings.MainVBBSDir, settings.ExpiredSecurityLevel);
  } else {
    platform::ConsoleWrite(OpeningError(settings.Report).c_str());
  }

  run.conversion.extraNumber =
      SetUpExpiration(extraNumber, settings.DateFormat, &run.conversion.layout);
  if (extraNumber != 0 && run.conversion.extraNumber == 0) {
    ShowAndReport(run.report, kFormatNotValid);
  }

  if (int signalNumber = platform::PendingInterrupt()) return InterruptedEnd(run, signalNumber);
  if (platform::PathExists(settings.PCBuser) &&
      !ConfirmOverwrite(settings.PCBuser, run.infPath.c_str())) {
    if (int signalNumber = platform::PendingInterrupt()) return InterruptedEnd(run, signalNumber);
    ShowAndReport(run.report, kAborted);
    return kExitAborted;
  }

  int usersHandle = platform::FileCreate(settings.PCBuser);
  if (usersHandle < 0) {
    ShowAndReport(run.report, OpeningError(settings.PCBuser).c_str());
    return kExitNotWritten;
  }
  run.users.handle = usersHandle;
  run.users.used = 0;
  run.users.written = 0;
  run.usersPath = settings.PCBuser;
  int infHandle = platform::FileCreate(run.infPath.c_str());
  if (infHandle < 0) {
    // Without USERS.INF at all the run goes on, as PCBoard can rebuild it.
    ShowAndReport(run.report, OpeningError(run.infPath.c_str()).c_str());
    infHandle = 0;
  } else if (WriteInfHeader(run.inf, run.report, infHandle, settings.HighestConference) != 0) {
    run.infIncomplete = true;
  }

  int exitCode = kExitDone;
  int signalNumber = 0;
  const LoopEnd end = ConvertEveryUser(run, &exitCode, &signalNumber);
  if (!CloseOutputs(run, usersHandle, infHandle) || end == LoopEnd::kUsersNotWritten) {
    return kExitNotWritten;
  }
  if (end == LoopEnd::kInterrupted) return InterruptedEnd(run, signalNumber);
  WriteSecurityTable(run.report, run.securityCounts);
  if (run.infIncomplete) return kExitNotWritten;
  return exitCode;
}

void RunUserxfer(int argc, char** argv) {
  // Three output blocks of 64 KB: kept off the stack, and alive until the
  // program's very end, where the exit hooks may still write them.
  UserxferRun* run = new UserxferRun;
  const int exitCode = ConvertUsers(*run, argc, argv);
  FlushReport(run->report);
  platform::ExitProgram(exitCode);
}
