/*
 * Prints the plan of a conversion by converting the users in memory and sending text to the
 * console only. The highest conference is checked first, then the conversion is prepared, the
 * output files are looked at, and last the users are converted from number 1 upwards. Totals
 * gather in the run state and detail lines in local strings, because the plan shows the number of
 * users before the warnings and dates. The exit code starts from the state of the USERS file, and
 * the user loop can still turn it into 9.
 */
#include "userxfer/dry_run.h"

#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "userxfer/field_text.h"
#include "userxfer/run_setup.h"
#include "userxfer/user_file.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

namespace {

constexpr int kExitNotWritten = 9;

void Print(const std::string& text) { platform::ConsoleWrite(text.data(), text.size()); }

// Returns true when the folder that path would be created in exists.
bool FolderExists(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return true;  // the working directory
  std::string folder = path.substr(0, slash);
  // Cutting at the last slash loses the root: "\USERS" leaves an empty text and "C:\USERS" leaves
  // "C:", which names the drive's current directory. Putting the backslash back makes the test
  // look at the root folder.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
  return platform::IsDirectory(folder.c_str());
}

// How an output file would fare, in the words of the plan.
struct OutputState {
  // Points at a literal or at the caller's replacedText, which must therefore outlive this state.
  const char* text;
  bool replaced;   // a file stands there
  bool creatable;  // false: the real run cannot create it
};

// Returns how the output file at path would fare: not creatable, replaced
// (replacedText saying so), or new.
OutputState StateOf(const std::string& path,
                    const char* replacedText = " (exists: would be replaced)") {
  // The real run never writes through a link it did not make.
  if (platform::IsLink(path.c_str())) {
    return {" (a symbolic link stands there: cannot be created)", false, false};
  }
  // Must come before the test for existence, or a folder would be reported as a file that can be
  // replaced.
  if (platform::IsDirectory(path.c_str())) {
    return {" (a folder of that name: cannot be created)", false, false};
  }
  if (platform::PathExists(path.c_str())) return {replacedText, true, true};
  if (!FolderExists(path)) return {" (its folder does not exist: cannot be created)", false, false};
  return {" (new)", false, true};
}

}  // namespace

// Adds to run.converted, run.securityCounts and run.dateWarnings without clearing them, so the
// counts must be zero on entry.
int DryRun(UserxferRun& run) {
  UserConversionSettings& settings = run.settings;
  Print("userxfer --dry-run: the plan of the conversion; no file is written.\n\n");
  for (const std::string& warning : run.settingsWarnings) {
    Print("Settings warning: " + warning.substr(warning.find(": ") + 2) + "\n");
  }
  if (!run.settingsWarnings.empty()) Print("\n");
  if (const std::string error = HighestConferenceError(settings); !error.empty()) {
    Print(error.substr(1));
    // The 9 in this text has to stay equal to kExitNotWritten.
    Print("\nExit code of the real run: 9\n");
    return kExitNotWritten;
  }
  // Kept because a format that is not valid leaves run.conversion.extraNumber at 0, while the
  // message below still has to name the field asked for.
  const int extraNumber = PrepareConversion(run);

  const OutputState users =
      StateOf(settings.PCBuser, " (exists: the real run asks before it replaces it and USERS.INF)");
  // Only USERS counts here: a USERS.INF or report that cannot be created is shown in the plan but
  // leaves the exit code at 0.
  int exitCode = users.creatable ? 0 : kExitNotWritten;
  Print(FormatText("USERS file:         %s%s\n", settings.PCBuser, users.text));
  Print(FormatText("USERS.INF file:     %s%s\n", run.infPath.c_str(), StateOf(run.infPath).text));
  if (IsNoReportPath(settings.Report)) {
    Print("Report:             none\n");
  } else {
    Print(FormatText("Report:             %s%s\n", settings.Report, StateOf(settings.Report).text));
  }
  Print(FormatText("VBBS user file:     %s\n", UserFilePath().c_str()));
  if (run.conversion.extraNumber != 0) {
    Print(FormatText("Expiration dates:   from Extra%d, format %s\n", run.conversion.extraNumber,
                     settings.DateFormat));
  } else if (run.formatNotValid) {
    Print(FormatText("Expiration dates:   not converted: Extra%d with the format %s is not valid\n",
                     extraNumber, settings.DateFormat));
  } else {
    Print("Expiration dates:   not converted\n");
  }
  Print(FormatText("Expired security level: %d\n", settings.ExpiredSecurityLevel));
  if (!run.conferenceNote.empty()) Print("Warning: " + run.conferenceNote + "\n");
  Print(FormatText(
      "Highest conference: %ld (USERS.INF records of %ld bytes)\n\n", settings.HighestConference,
      static_cast<long>(
          InfRecordSize(static_cast<std::size_t>(InfConfAreaSize(settings.HighestConference))))));

  std::string dates;
  std::string warnings;
  // Has no upper bound of its own; the loop ends when UserToConvert returns null.
  for (int n = 1;; ++n) {
    int left = 0;
    const VBBSUserRecord* next = UserToConvert(n, &left);
    if (next == nullptr) {
      // At the end, left tells why: negative when users lie past number 32767, positive for the
      // users behind an empty alias, 0 when all were converted.
      if (left < 0) {
        warnings += " *** Users after number 32767 cannot be converted *** \n";
      } else if (left > 0) {
        warnings += FormatText(
            " *** Record %d has an empty alias: %d %s after it would not be converted"
            " *** \n",
            n, left, left == 1 ? "user" : "users");
      }
      // Users left over make the result 9 even when USERS itself can be created.
      if (left != 0) exitCode = kExitNotWritten;
      break;
    }
    const VBBSUserRecord record = *next;
    bool notADate = false;
    const PcbUserRecord pcb = ConvertVBBSUser(n, record, run.conversion, &notADate);
    ++run.securityCounts[pcb.securityLevel];
    ++run.converted;
    // The user is already counted by now; only the line for the date list is skipped.
    if (run.conversion.extraNumber == 0) continue;
    const std::string_view name =
        texttools::TrimTrailingBlanks(texttools::FieldText(pcb.name, sizeof pcb.name));
    // The name is a view into pcb without a closing NUL, so its length is passed as the precision;
    // %.6s likewise stops after the six date characters. With MM/DD/YY, a field of 13/45/95 is
    // listed as 000000 with the warning.
    dates += FormatText(
        "  %-5d %-25.*s %-12s -> %.6s%s\n", n, static_cast<int>(name.size()), name.data(),
        PrintableFieldText(VBBSUserExtra(record, run.conversion.extraNumber), 12).c_str(),
        pcb.expirationDate, notADate ? "  warning: not a date" : "");
    if (notADate) ++run.dateWarnings;
  }

  Print(FormatText("Users to convert:   %d\n", run.converted));
  Print(warnings);
  if (run.conversion.extraNumber != 0) {
    Print(FormatText("\nExpiration dates (%d not dates, written as an empty field is):\n",
                     run.dateWarnings));
    Print(dates);
  }
  Print(FormatSecurityTable(run.securityCounts));
  // The note about 6 appears only when USERS exists and nothing else has already made the result
  // 9.
  Print(FormatText(
      "\nExit code of the real run: %d%s\n", exitCode,
      users.replaced && exitCode == 0 ? " (6 when the overwrite question is not answered Y)" : ""));
  return exitCode;
}

}  // namespace userxfer
