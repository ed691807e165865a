#include "userxfer/userxfer_run.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "userxfer/expiration.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitAborted = 6;
constexpr int kExitNotWritten = 9;

// User numbers of the VBBS user file are 16-bit.
constexpr int kHighestUserNumber = 32767;

const char kFormatNotValid[] = "\n *** Expiration date format not valid *** \n";

// The run whose outputs the program's end still writes: the VBBS library
// ends the program from inside a read. Set while the output files are open.
UserxferRun* runAtExit = nullptr;

void FlushOutputsAtExit() {
  if (runAtExit != nullptr) FlushRunOutputs(*runAtExit);
}

std::string WritingError(const std::string& path) {
  return "\n\n***  ERROR writing " + path + " ***\n";
}

// Writes the waiting USERS records. Returns false, after the message on the
// screen and in the report, when the write failed.
bool FlushUsers(UserxferRun& run) {
  const std::size_t waiting = run.users.used;
  if (FlushOutput(run.users) == waiting) return true;
  ShowAndReport(run.report, WritingError(run.usersPath).c_str());
  return false;
}

// Appends one USERS record. Returns false when writing the block before it
// failed (see FlushUsers).
bool PutUsersRecord(UserxferRun& run, const PcbUserRecord& record) {
  bool written = OutputFits(run.users, sizeof record) || FlushUsers(run);
  AppendOutput(run.users, &record, sizeof record);
  return written;
}

std::string OpeningError(const char* path) {
  return std::string("\n\n***  ERROR opening ") + path + " ***\n";
}

// Returns true when the user file holds a user after the last one that a
// 16-bit user number can reach.
bool MoreUsersThanNumbers() {
  const VBBSPaths* paths = GetVBBSPaths();
  char dataPath[sizeof paths->dataPath + 1] = {};
  for (std::size_t i = 0; i < sizeof paths->dataPath && paths->dataPath[i] != '\0'; ++i) {
    dataPath[i] = paths->dataPath[i];
  }
  char path[sizeof dataPath + 16];
  if (MakeFilePath(dataPath, "USERFILE.DAT", path) != 0) return false;
  int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
  if (handle < 0) return false;
  char first = 0;
  bool more = platform::FileSeek(handle, int64_t{kHighestUserNumber} * sizeof(VBBSUserRecord), 0) >= 0 &&
              platform::FileRead(handle, &first, 1) == 1 && first != '\0';
  platform::FileClose(handle);
  return more;
}

// Asks before USERS is overwritten. Returns true when the answer is Y.
bool ConfirmOverwrite(const char* usersPath, const char* infPath) {
  platform::ConsolePrintf("\n\nWARNING, %s file already exists!\n\n", usersPath);
  platform::ConsolePrintf("Do you want to overwrite %s and %s ? (Y or N) :", usersPath, infPath);
  char answer[80] = {};
  bool answered = platform::ReadInputLine(answer, sizeof answer);
  platform::ConsoleWrite("\n");
  return answered && (answer[0] == 'Y' || answer[0] == 'y');
}

}  // namespace

void FlushRunOutputs(UserxferRun& run) {
  FlushInfFile(run.inf, run.report);
  if (run.users.handle != 0) FlushUsers(run);
  FlushReport(run.report);
}

int ConvertUsers(UserxferRun& run, int argc, char** argv) {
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
  const std::string infPath = InfFilePath(settings);
  run.conversion.expiredSecurityLevel = settings.ExpiredSecurityLevel;

  runAtExit = &run;
  platform::AddExitHook(FlushOutputsAtExit);
  if (OpenReport(run.report, settings.Report)) {
    WriteReportBanner(run.report, settings.PCBuser, infPath.c_str(), extraNumber,
                      settings.DateFormat, settings.MainVBBSDir, settings.ExpiredSecurityLevel);
  } else {
    platform::ConsoleWrite(OpeningError(settings.Report).c_str());
  }

  run.conversion.extraNumber =
      SetUpExpiration(extraNumber, settings.DateFormat, &run.conversion.layout);
  if (extraNumber != 0 && run.conversion.extraNumber == 0) {
    ShowAndReport(run.report, kFormatNotValid);
  }

  if (platform::PathExists(settings.PCBuser) &&
      !ConfirmOverwrite(settings.PCBuser, infPath.c_str())) {
    ShowAndReport(run.report, "\nConversion Aborted by User\n");
    return kExitAborted;
  }

  int usersHandle = platform::FileCreate(settings.PCBuser);
  if (usersHandle < 0) {
    ShowAndReport(run.report, OpeningError(settings.PCBuser).c_str());
    return kExitNotWritten;
  }
  run.users.handle = usersHandle;
  run.users.used = 0;
  run.usersPath = settings.PCBuser;
  int infFile = platform::FileCreate(infPath.c_str());
  if (infFile < 0) {
    ShowAndReport(run.report, OpeningError(infPath.c_str()).c_str());
    infFile = 0;
  } else if (WriteInfHeader(run.inf, run.report, infFile, settings.HighestConference) != 0) {
    platform::FileClose(infFile);
    infFile = 0;
  }

  int exitCode = kExitDone;
  for (int n = 1;; ++n) {
    if (n > kHighestUserNumber) {
      if (MoreUsersThanNumbers()) {
        ShowAndReport(run.report, "\n *** Users after number 32767 cannot be converted *** \n");
        exitCode = kExitNotWritten;
      }
      break;
    }
    const VBBSUserRecord record = *GetVBBSUser(static_cast<int16_t>(n));
    if (record.alias[0] == '\0') break;
    PcbUserRecord pcbRecord = ConvertVBBSUser(n, record, run.conversion);
    ++run.securityCounts[pcbRecord.securityLevel];
    WriteInfUser(run.inf, run.report, record, pcbRecord);
    WriteReportUserLine(run.report, n, pcbRecord);
    if (!PutUsersRecord(run, pcbRecord)) {
      FlushInfFile(run.inf, run.report);
      run.users.handle = 0;
      return kExitNotWritten;
    }
  }

  FlushInfFile(run.inf, run.report);
  const bool usersWritten = FlushUsers(run);
  run.users.handle = 0;
  if (!usersWritten) return kExitNotWritten;
  WriteSecurityTable(run.report, run.securityCounts);
  if (infFile != 0) platform::FileClose(infFile);
  run.inf.records.handle = 0;
  platform::FileClose(usersHandle);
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
