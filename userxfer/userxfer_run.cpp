#include "userxfer/userxfer_run.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/block_writer.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/undo_command.h"
#include "userxfer/dry_run.h"
#include "userxfer/field_text.h"
#include "userxfer/run_setup.h"
#include "userxfer/usage.h"
#include "userxfer/user_file.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 1;
constexpr int kExitAborted = 6;
constexpr int kExitNotWritten = 9;
constexpr int kSharingViolation = 32;  // DOS error: the file is locked

const char kFormatNotValid[] = "\n *** Expiration date format not valid *** \n";
const char kAborted[] = "\nConversion Aborted by User\n";

// Returns "1 user" or "n users".
std::string Users(int count) { return std::to_string(count) + (count == 1 ? " user" : " users"); }

// The run whose outputs the program's end still writes: the VBBS library
// ends the program from inside a read. The exit hooks run from ExitProgram
// or the C library's exit, never inside a signal handler: the interrupt
// signals only leave a request (platform::CatchInterruptSignals).
UserxferRun* runAtExit = nullptr;

void FlushOutputsAtExit() {
  if (runAtExit == nullptr) return;
  UserxferRun& run = *runAtExit;
  if (run.converting) {
    WriteReport(run.report, ("\n *** Conversion stopped after " + Users(run.converted) +
                             ": the VBBS user file could not be read *** \n")
                                .c_str());
  }
  FlushRunOutputs(run);
  if (run.converting && !run.options.quiet) platform::ErrorWrite(FormatSummary(run, -1).c_str());
  // The journal notes what the run left, now that every file is written.
  run.undo.Finish();
}

std::string OpeningError(const char* path) {
  return std::string("\n\n***  ERROR opening ") + path + " ***\n";
}

// Writes the waiting USERS records. Returns false, after the message on the
// screen and in the report, when the write failed: USERS then ends at the
// last whole record that was written before.
bool FlushUsers(UserxferRun& run) {
  if (platform::FlushWholeRecords(run.users, sizeof(PcbUserRecord))) return true;
  run.usersIncomplete = true;
  ShowAndReport(run.report, WritingError(run.usersPath).c_str());
  return false;
}

// Appends one USERS record. Returns false when writing the block before it
// failed (see FlushUsers); the record is then not written.
bool PutUsersRecord(UserxferRun& run, const PcbUserRecord& record) {
  if (!platform::BlockFits(run.users, sizeof record) && !FlushUsers(run)) return false;
  platform::AppendToBlock(run.users, &record, sizeof record);
  return true;
}

// A failed USERS.INF write: the file ends at its last whole record and takes
// no more; the message goes on the screen and into the report, and the run
// ends with 9 once USERS is written.
void InfNotWritten(UserxferRun& run) {
  run.infIncomplete = true;
  ShowAndReport(run.report, WritingError(run.infPath).c_str());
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

// Ends the run before it changed a file: the report written so far is
// dropped, and the old one stays. Returns exitCode.
int Untouched(UserxferRun& run, int exitCode) {
  DropReport(run.report);
  return exitCode;
}

// Creates the output file at dosPath (USERS or USERS.INF) once the journal
// noted it, held exclusively while written; heldHandle, when not 0, is this
// run's own lock of the old file. Returns the handle, or -1.
int CreateOutput(UserxferRun& run, const char* dosPath, int heldHandle = 0) {
  const std::string path = platform::JournalNewFile(&run.undo, dosPath);
  return path.empty() ? -1
                      : platform::FileCreate(path.c_str(), platform::kShareDenyAll, heldHandle);
}

// Ends the run for a caught interrupt signal: Ctrl-C (SIGINT) is the
// operator's abort, every other signal ends it as the shell's convention
// counts a signal. Returns the exit code.
int InterruptedEnd(UserxferRun& run, int signalNumber) {
  if (signalNumber == SIGINT) {
    ShowAndReport(run.report, kAborted);
    return kExitAborted;
  }
  ShowAndReport(run.report,
                ("\n *** Conversion stopped by " + std::string(platform::SignalName(signalNumber)) +
                 " after " + Users(run.converted) + " *** \n")
                    .c_str());
  return 128 + signalNumber;
}

// Locks an existing USERS for the rest of the run, before anything is
// written, so that a second run at the same time stops here. Returns false,
// with the message on the screen, when another program holds it; a USERS
// that cannot be opened at all is left to its creation to report.
bool HoldUsers(UserxferRun& run) {
  const char* path = run.settings.PCBuser;
  if (!platform::PathExists(path)) return true;
  const int handle = platform::FileOpen(path, platform::kAccessReadWrite | platform::kShareDenyAll);
  if (handle > 0) {
    run.usersLock = handle;
    return true;
  }
  if (platform::LastDosError().code != kSharingViolation) return true;
  platform::ConsoleWrite(("\n\n***  ERROR opening " + std::string(path) + ": in use by " +
                          platform::FileHolderName(path) + " ***\n")
                             .c_str());
  return false;
}

// The warning of a user whose expiration date is not a date: into the
// report, or on the error output when there is none.
void WarnNotADate(UserxferRun& run, int userNumber, const VBBSUserRecord& record,
                  const PcbUserRecord& pcbRecord) {
  ++run.dateWarnings;
  const std::string text =
      "\n *** Warning,  Expiration date " +
      PrintableFieldText(VBBSUserExtra(record, run.conversion.extraNumber), 12) + " of user " +
      std::to_string(userNumber) + " is not a date: written as " +
      std::string(pcbRecord.expirationDate, 6) + " *** \n";
  if (!WriteReport(run.report, text.c_str())) platform::ErrorWrite(text.c_str());
}

// The warning of a value the conversion changed goes into the report (the
// summary counts each kind); a name that an earlier user has goes on the
// error output too, since that user cannot log in.
void WarnChanged(UserxferRun& run, const ChangedValue& change) {
  WriteReport(run.report, ChangeWarningLine(change).c_str());
  if (change.kind == ChangeKind::kDuplicateName) {
    platform::ErrorWrite(("userxfer: " + change.text + "\n").c_str());
  }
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
    int left = 0;
    const VBBSUserRecord* next = UserToConvert(n, &left);
    if (next == nullptr) {
      if (left < 0) {
        ShowAndReport(run.report, "\n *** Users after number 32767 cannot be converted *** \n");
      } else if (left > 0) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "\n *** Record %d has an empty alias: %d %s after it %s not converted *** \n",
                      n, left, left == 1 ? "user" : "users", left == 1 ? "was" : "were");
        ShowAndReport(run.report, text);
      }
      if (left != 0) {
        run.usersLeft = left;
        *exitCode = kExitNotWritten;
      }
      return LoopEnd::kUsersDone;
    }
    const VBBSUserRecord record = *next;
    bool notADate = false;
    const PcbUserRecord pcbRecord = ConvertVBBSUser(n, record, run.conversion, &notADate);
    if (notADate) WarnNotADate(run, n, record, pcbRecord);
    for (const ChangedValue& change : UserChanges(run, n, record, pcbRecord, notADate)) {
      WarnChanged(run, change);
    }
    if (!WriteInfUser(run.inf, record, pcbRecord)) InfNotWritten(run);
    WriteReportUserLine(run.report, n, pcbRecord);
    if (!PutUsersRecord(run, pcbRecord)) return LoopEnd::kUsersNotWritten;
    ++run.securityCounts[pcbRecord.securityLevel];
    ++run.converted;
  }
}

// Writes what USERS.INF and USERS still hold, where they are open. Returns
// false when USERS could not be written.
bool FlushOutputFiles(UserxferRun& run) {
  if (run.inf.records.handle != 0 && !FlushInfFile(run.inf)) InfNotWritten(run);
  return run.users.handle == 0 || FlushUsers(run);
}

// Writes what USERS.INF and USERS still hold and closes them. Returns false
// when USERS could not be written.
bool CloseOutputs(UserxferRun& run, int usersHandle, int infHandle) {
  run.converting = false;
  const bool usersWritten = FlushOutputFiles(run);
  run.inf.records.handle = 0;
  run.users.handle = 0;
  if (infHandle != 0) platform::FileClose(infHandle);
  platform::FileClose(usersHandle);
  return usersWritten;
}

std::string Records(int64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

}  // namespace

void FlushRunOutputs(UserxferRun& run) {
  FlushOutputFiles(run);
  FlushReport(run.report);
}

int ConvertUsers(UserxferRun& run, int argc, char** argv) {
  run.options = ReadRunOptions(argc, argv);
  switch (run.options.request) {
    case RunRequest::kHelp: platform::ConsoleWrite(UsageText().c_str()); return kExitDone;
    case RunRequest::kUsage: platform::ConsoleWrite(UsageText().c_str()); return kExitUsage;
    case RunRequest::kVersion: platform::ConsoleWrite(VersionText().c_str()); return kExitDone;
    case RunRequest::kConvert: break;
  }
  if (run.options.undo) {
    return platform::RunUndoCommand("userxfer", run.options.force, run.options.dryRun);
  }
  UserConversionSettings& settings = run.settings;
  settings = ReadUserSettings();
  std::vector<std::string> notes = SettingsFileNotes();
  run.settingsWarnings = SettingsWarningLines();
  notes.insert(notes.end(), run.settingsWarnings.begin(), run.settingsWarnings.end());
  for (std::string& note : ApplyUserSwitches(&settings, argc, argv)) notes.push_back(note);
  run.conferenceNote = HighestConferenceNote(settings);
  if (!run.conferenceNote.empty()) notes.push_back("userxfer: " + run.conferenceNote);
  for (const std::string& note : notes) platform::ErrorWrite((note + "\n").c_str());
  if (run.options.dryRun) {
    platform::TellPlannedJournal(run.options.noUndo);
    return DryRun(run);
  }

  // Ctrl-C, SIGTERM and SIGHUP become requests that the run answers at its
  // next step, so that the outputs are always closed whole.
  platform::CatchInterruptSignals();

  // A conference area USERS.INF cannot hold is refused before any file.
  if (const std::string error = HighestConferenceError(settings); !error.empty()) {
    platform::ConsoleWrite(error.c_str());
    return kExitNotWritten;
  }
  const int extraNumber = PrepareConversion(run);
  if (const std::string clash = OutputClashError(run); !clash.empty()) {
    platform::ConsoleWrite(clash.c_str());
    return kExitNotWritten;
  }
  if (!HoldUsers(run)) return kExitNotWritten;

  if (!run.options.noUndo && !platform::BeginRunJournal(run.undo, "userxfer")) {
    platform::ExitProgram(platform::kExitJournalNotWritten);
  }
  runAtExit = &run;
  platform::AddExitHook(FlushOutputsAtExit);
  // Written beside the old report until the run goes on past the question.
  run.reportOpened = OpenReportBeside(run.report, settings.Report, &run.undo);
  if (run.reportOpened) {
    WriteReportBanner(run.report, settings.PCBuser, run.infPath.c_str(), extraNumber,
                      settings.DateFormat, settings.MainVBBSDir, settings.ExpiredSecurityLevel);
  } else {
    platform::ConsoleWrite(OpeningError(settings.Report).c_str());
  }

  if (run.formatNotValid) ShowAndReport(run.report, kFormatNotValid);

  if (int signalNumber = platform::PendingInterrupt()) {
    return Untouched(run, InterruptedEnd(run, signalNumber));
  }
  if (platform::PathExists(settings.PCBuser) &&
      !ConfirmOverwrite(settings.PCBuser, run.infPath.c_str())) {
    if (int signalNumber = platform::PendingInterrupt()) {
      return Untouched(run, InterruptedEnd(run, signalNumber));
    }
    ShowAndReport(run.report, kAborted);
    return Untouched(run, kExitAborted);
  }
  if (!KeepReport(run.report, &run.undo)) {
    run.reportOpened = false;
    platform::ConsoleWrite(OpeningError(settings.Report).c_str());
  }

  // Held exclusively to the end, as the old USERS was: a second run finds
  // it locked.
  int usersHandle = CreateOutput(run, settings.PCBuser, run.usersLock);
  if (run.usersLock > 0) platform::FileClose(run.usersLock);
  run.usersLock = 0;
  if (usersHandle < 0) {
    ShowAndReport(run.report, OpeningError(settings.PCBuser).c_str());
    return kExitNotWritten;
  }
  run.users.handle = usersHandle;
  run.users.used = 0;
  run.users.written = 0;
  run.usersPath = settings.PCBuser;
  int infHandle = CreateOutput(run, run.infPath.c_str());
  if (infHandle < 0) {
    // Without USERS.INF at all the run goes on, as PCBoard can rebuild it.
    ShowAndReport(run.report, OpeningError(run.infPath.c_str()).c_str());
    infHandle = 0;
  } else {
    run.infCreated = true;
    if (WriteInfHeader(run.inf, run.report, infHandle, settings.HighestConference) != 0) {
      run.infIncomplete = true;
    }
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

std::string FormatSummary(const UserxferRun& run, int exitCode) {
  std::string summary = "userxfer: " + Users(run.converted) + " converted";
  if (run.usersPath.empty()) {
    summary += "; USERS and USERS.INF not written\n";
  } else {
    const int64_t usersRecords = run.users.written / static_cast<int64_t>(sizeof(PcbUserRecord));
    summary += "; " + run.usersPath + ": " + Records(usersRecords) +
               (run.usersIncomplete ? ", not written completely" : "");
    if (!run.infCreated) {
      summary += "; " + run.infPath + ": not created\n";
    } else {
      const int64_t infRecord = static_cast<int64_t>(InfRecordSize(run.inf.confArea.size()));
      const int64_t records = run.inf.records.written >= kInfHeadersSize
                                  ? (run.inf.records.written - kInfHeadersSize) / infRecord
                                  : 0;
      summary += "; " + run.infPath + ": " + Records(records) +
                 (run.infIncomplete ? ", not written completely" : "") + "\n";
    }
  }
  if (!run.reportOpened) {
    summary += std::string("userxfer: report ") + run.settings.Report + " could not be created\n";
  } else {
    summary += run.report.path.empty() ? "userxfer: no report\n"
                                       : "userxfer: report " + run.report.path + "\n";
  }
  std::vector<std::string> warnings;
  if (run.formatNotValid)
    warnings.push_back("expiration date format not valid, no dates converted");
  if (run.dateWarnings > 0) {
    warnings.push_back(std::to_string(run.dateWarnings) +
                       (run.dateWarnings == 1 ? " expiration date" : " expiration dates") +
                       " not a date, written as none");
  }
  for (std::string& text : ChangeCountTexts(run.changes)) warnings.push_back(std::move(text));
  if (run.usersLeft > 0) {
    warnings.push_back(Users(run.usersLeft) + " after an empty alias not converted");
  } else if (run.usersLeft < 0) {
    warnings.push_back("users after number 32767 not converted");
  }
  if (run.report.writeFailureShown) warnings.push_back("the report not written completely");
  if (warnings.empty()) {
    summary += "userxfer: no warnings\n";
  } else {
    summary += "userxfer: " + std::to_string(warnings.size()) +
               (warnings.size() == 1 ? " warning: " : " warnings: ");
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      summary += (i == 0 ? "" : "; ") + warnings[i];
    }
    summary += "\n";
  }
  if (exitCode < 0) {
    summary += "userxfer: stopped by the error above: the VBBS user file could not be read\n";
  } else if (exitCode != kExitDone) {
    summary += "userxfer: ended with exit code " + std::to_string(exitCode) + "\n";
  }
  return summary;
}

void RunUserxfer(int argc, char** argv) {
  // Three output blocks of 64 KB: kept off the stack, and alive until the
  // program's very end, where the exit hooks may still write them.
  UserxferRun* run = new UserxferRun;
  const int exitCode = ConvertUsers(*run, argc, argv);
  FlushReport(run->report);
  if (run->options.request == RunRequest::kConvert && !run->options.dryRun && !run->options.quiet) {
    platform::ErrorWrite(FormatSummary(*run, exitCode).c_str());
  }
  platform::ExitProgram(exitCode);
}

}  // namespace userxfer
