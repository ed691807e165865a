#include "userxfer/userxfer_run.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "userxfer/expiration.h"
#include "userxfer/output_file.h"
#include "userxfer/report.h"
#include "userxfer/user_record.h"
#include "userxfer/user_settings.h"
#include "userxfer/users_inf.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitAborted = 6;
constexpr int kExitNotWritten = 9;

// User numbers of the VBBS user file are 16-bit.
constexpr int kHighestUserNumber = 32767;

// USERS records waiting to be written, and the path for the message of a
// failed write.
OutputFile usersFile;
const char* usersPath = "";

std::string WritingError(const char* path) {
  return std::string("\n\n***  ERROR writing ") + path + " ***\n";
}

// Writes the waiting USERS records. Returns false, after the message on the
// screen and in the report, when the write failed.
bool FlushUsers() {
  const std::size_t waiting = usersFile.used;
  if (FlushOutput(usersFile) == waiting) return true;
  ShowAndReport(WritingError(usersPath).c_str());
  return false;
}

// Appends one USERS record. Returns false when writing the block before it
// failed (see FlushUsers).
bool PutUsersRecord(const PcbUserRecord& record) {
  bool written = OutputFits(usersFile, sizeof record) || FlushUsers();
  AppendOutput(usersFile, &record, sizeof record);
  return written;
}

// When the program ends early (the VBBS library's errors end it), what was
// converted is still written.
void FlushOutputsAtExit() {
  FlushInfFile();
  if (usersFile.handle != 0) FlushUsers();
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

int ConvertUsers(int argc, char** argv) {
  UserConversionSettings settings = ReadUserSettings();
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
  int extraNumber = ExtraNumberOf(settings);
  std::string infPath = InfFilePath(settings);
  ExpiredSecurityLevel = settings.ExpiredSecurityLevel;

  if (OpenReport(settings.Report)) {
    WriteReportBanner(settings.PCBuser, infPath.c_str(), extraNumber, settings.DateFormat,
                      settings.MainVBBSDir, settings.ExpiredSecurityLevel);
  } else {
    platform::ConsoleWrite(OpeningError(settings.Report).c_str());
  }

  SetUpExpiration(extraNumber, settings.DateFormat);

  if (platform::PathExists(settings.PCBuser) &&
      !ConfirmOverwrite(settings.PCBuser, infPath.c_str())) {
    ShowAndReport("\nConversion Aborted by User\n");
    return kExitAborted;
  }

  int usersHandle = platform::FileCreate(settings.PCBuser);
  if (usersHandle < 0) {
    ShowAndReport(OpeningError(settings.PCBuser).c_str());
    return kExitNotWritten;
  }
  usersFile.handle = usersHandle;
  usersFile.used = 0;
  usersPath = settings.PCBuser;
  platform::AddExitHook(FlushOutputsAtExit);
  int infFile = platform::FileCreate(infPath.c_str());
  if (infFile < 0) {
    ShowAndReport(OpeningError(infPath.c_str()).c_str());
    infFile = 0;
  } else if (WriteInfHeader(infFile, settings.HighestConference) != 0) {
    platform::FileClose(infFile);
    infFile = 0;
  }

  int exitCode = kExitDone;
  for (int n = 1;; ++n) {
    if (n > kHighestUserNumber) {
      if (MoreUsersThanNumbers()) {
        ShowAndReport("\n *** Users after number 32767 cannot be converted *** \n");
        exitCode = kExitNotWritten;
      }
      break;
    }
    const VBBSUserRecord record = *GetVBBSUser(static_cast<int16_t>(n));
    if (record.alias[0] == '\0') break;
    PcbUserRecord pcbRecord = ConvertVBBSUser(n, record);
    WriteInfUser(record, pcbRecord, infFile);
    WriteReportUserLine(n, pcbRecord);
    if (!PutUsersRecord(pcbRecord)) {
      FlushInfFile();
      usersFile.handle = 0;
      return kExitNotWritten;
    }
  }

  FlushInfFile();
  const bool usersWritten = FlushUsers();
  usersFile.handle = 0;
  if (!usersWritten) return kExitNotWritten;
  WriteSecurityTable();
  if (infFile != 0) platform::FileClose(infFile);
  platform::FileClose(usersHandle);
  return exitCode;
}

}  // namespace

void RunUserxfer(int argc, char** argv) {
  platform::ExitProgram(ConvertUsers(argc, argv));
}
