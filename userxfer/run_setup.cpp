#include "userxfer/run_setup.h"

#include <cctype>
#include <vector>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/output_guard.h"
#include "platform/system.h"
#include "settings/ini_settings.h"
#include "userxfer/expiration.h"
#include "userxfer/field_text.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

namespace {

constexpr int kHighestConferenceLine = 108;      // of PCBOARD.DAT
constexpr std::size_t kPcboardDatBytes = 16384;  // read of it: line 108 lies well inside

// Returns the drive letter a DOS path names (upper case), or 0.
char DriveOf(const char* dosPath) {
  return std::isalpha(static_cast<unsigned char>(dosPath[0])) && dosPath[1] == ':'
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])))
             : 0;
}

// Returns the variable that maps drive letter.
std::string DriveVariable(char letter) { return std::string("SYSMIG_DRIVE_") + letter; }

// Returns true when a DOS path lies on a mapped drive (a drive letter whose
// variable is set, or, without one, a working folder on a mapped drive), so
// that looking for it tells nothing on the error output.
bool OnMappedDrive(const char* dosPath) {
  const char letter = DriveOf(dosPath);
  return letter != 0 ? platform::GetEnv(DriveVariable(letter).c_str()) != nullptr
                     : platform::CurrentDrive() != 0;
}

// Returns the number on line 108 of the PCBOARD.DAT at dosPath, or -1 when
// the file cannot be read that far.
long PcboardDatHighestConference(const char* dosPath) {
  // Only a regular file: a FIFO in its place would hang the run.
  const int handle = platform::FileOpenRegular(dosPath);
  if (handle < 0) return -1;
  std::vector<char> text(kPcboardDatBytes);
  const long got = platform::FileRead(handle, text.data(), text.size());
  platform::FileClose(handle);
  int line = 1;
  for (long at = 0; at < got; ++at) {
    if (line == kHighestConferenceLine) {
      return ReadLeadingDecimal(
          std::string_view(text.data() + at, static_cast<std::size_t>(got - at)));
    }
    if (text[static_cast<std::size_t>(at)] == '\n') ++line;
  }
  return -1;
}

// The line that tells why SYSPATHS.CFG could not be opened, shown by the
// exit hook after the VBBS library's message; "" when it opened.
std::string sysPathsNote;

void ShowSysPathsNote() {
  if (!sysPathsNote.empty()) platform::ErrorWrite(("userxfer: " + sysPathsNote + "\n").c_str());
  sysPathsNote.clear();
}

// Keeps the line about SYSPATHS.CFG under mainDir when its folder maps to
// no host folder: no variable for its drive, or no drive and a working
// folder on no mapped drive.
void NoteUnmappedSysPaths(const char* mainDir) {
  std::string path = mainDir;
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += "SYSPATHS.CFG";
  const char letter = DriveOf(path.c_str());
  // Without a drive the path is one of the host's, which may exist.
  if (OnMappedDrive(path.c_str()) || (letter == 0 && platform::PathExists(path.c_str()))) return;
  sysPathsNote = "SYSPATHS.CFG was looked for as " + path + " (MainVBBSDir " + mainDir + "), ";
  if (letter != 0) {
    sysPathsNote += "on drive " + std::string(1, letter) + ": which maps to no folder: set " +
                    DriveVariable(letter) + " to the host folder that stands for " + letter + ":\\";
  } else {
    sysPathsNote +=
        "on the current drive, but the working folder lies on no mapped drive: set "
        "SYSMIG_DRIVE_C (or another letter) to the host folder of the VBBS drive and give "
        "MainVBBSDir that drive (/VM=C:\\VBBS), or run from inside that folder";
  }
  platform::AddExitHook(ShowSysPathsNote);
}

}  // namespace

std::string HighestConferenceError(const UserConversionSettings& settings) {
  // USERS.INF's conference area must fit its 16-bit size.
  if (settings.HighestConference >= 0 && settings.HighestConference <= kHighestInfConference) {
    return "";
  }
  return FormatText(
      "\n *** Highest conference %ld is not valid: USERS.INF holds conferences 0 to %ld *** \n",
      settings.HighestConference, kHighestInfConference);
}

int PrepareConversion(UserxferRun& run) {
  UserConversionSettings& settings = run.settings;
  // The VBBS library ends the program when SYSPATHS.CFG cannot be read.
  NoteUnmappedSysPaths(settings.MainVBBSDir);
  SetVBBSMainDir(settings.MainVBBSDir);
  sysPathsNote.clear();
  // The user file is only read, so read access is all the run asks for; the
  // file stays open between users until the run record goes.
  run.keepOpen.emplace(kVBBSReadOnly);
  NormaliseDateFormat(&settings);
  const int extraNumber = ExtraNumberOf(settings);
  run.infPath = InfFilePath(settings);
  run.conversion.expiredSecurityLevel = settings.ExpiredSecurityLevel;
  run.conversion.extraNumber =
      SetUpExpiration(extraNumber, settings.DateFormat, &run.conversion.layout);
  run.formatNotValid = extraNumber != 0 && run.conversion.extraNumber == 0;
  return extraNumber;
}

std::vector<ChangedValue> UserChanges(UserxferRun& run, int n, const VBBSUserRecord& record,
                                      const PcbUserRecord& pcbRecord, bool dateNotADate) {
  std::vector<ChangedValue> changes = FindChangedValues(n, record, pcbRecord, run.conversion,
                                                        run.settings.DateFormat, dateNotADate);
  for (ChangedValue& change : FindDuplicateName(run.names, n, pcbRecord)) {
    changes.push_back(std::move(change));
  }
  for (const ChangedValue& change : changes) ++run.changes[static_cast<std::size_t>(change.kind)];
  return changes;
}

std::string HighestConferenceNote(const UserConversionSettings& settings) {
  char configured[81] = {};
  GetIniSetting("AREAXFER", "PCBDAT", "\\PCB\\PCBOARD.DAT", configured, sizeof configured,
                "SYSMIG.INI");
  for (const char* path : {"PCBOARD.DAT", static_cast<const char*>(configured)}) {
    if (!OnMappedDrive(path) && DriveOf(path) != 0) continue;
    const long highest = PcboardDatHighestConference(path);
    if (highest < 0) continue;
    if (highest <= settings.HighestConference) return "";
    return FormatText(
        "%s configures conferences 0 to %ld (its line 108), more than the highest conference "
        "%ld of this run: run with /HC=%ld, or PCBoard asks for its user information file to "
        "be reallocated",
        path, highest, settings.HighestConference, highest);
  }
  return "";
}

std::string OutputClashError(const UserxferRun& run) {
  const UserConversionSettings& settings = run.settings;
  std::vector<platform::RunFile> outputs = {{"USERS", settings.PCBuser},
                                            {"USERS.INF", run.infPath}};
  if (!IsNoReportPath(settings.Report)) outputs.push_back({"the report", settings.Report});
  std::vector<platform::RunFile> inputs;
  if (const std::string ini = SettingsFilePath(); !ini.empty()) {
    inputs.push_back({"the settings file", ini});
  }
  for (const std::string& path : VBBSSystemFilePaths()) inputs.push_back({"the VBBS file", path});
  const std::optional<platform::FileClash> clash = platform::FindOutputClash(outputs, inputs);
  if (!clash) return "";
  return FormatText(
      "\n *** Error, %s %s is %s %s, which this run reads: nothing was written *** \n",
      clash->output.what.c_str(), clash->output.dosPath.c_str(), clash->input.what.c_str(),
      clash->input.dosPath.c_str());
}

}  // namespace userxfer
