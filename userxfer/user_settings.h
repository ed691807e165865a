// The user converter's settings: "SYSMIG.INI" keys and command-line switches.
#pragma once

#include <string>
#include <vector>

#include "userxfer/conversion_settings.h"

namespace userxfer {

// Returns the settings read from "SYSMIG.INI": MainVBBSDir, ExpiresExtraVar
// and DateFormat from section "ACCTKEEP", PCBuser and Report from
// "USERXFER", each falling back to "COMMON" and then to its default.
UserConversionSettings ReadUserSettings();

// Applies the switches among args (those beginning with '-' or '/') to
// settings from left to right; other arguments are ignored. Returns one line
// for the error output for each argument that was not understood: one that
// no switch name matches (the long options and usage requests of
// ReadRunOptions aside), and a number switch whose value is not a number or
// is cut to the characters that count.
std::vector<std::string> ApplyUserSwitches(UserConversionSettings* settings, int argc, char** argv);

// Returns the lines for the error output about the settings file: where
// SYSMIG.INI was looked for when none was found.
std::vector<std::string> SettingsFileNotes();

// Returns the warnings about lines of SYSMIG.INI that the reader takes
// otherwise than they look (see SettingsWarnings), each beginning with
// "userxfer: ", in line order.
std::vector<std::string> SettingsWarningLines();

// Returns the path of the settings file the run reads, or "" when none.
std::string SettingsFilePath();

// What the command line asks of a run besides its settings.
enum class RunRequest {
  kConvert,  // the conversion (or its dry run)
  kHelp,     // --help: the usage text, exit code 0
  kUsage,    // /?, -?, /H, -h, /HELP, ? or help: the usage text, exit code 1
  kVersion,  // --version
};

struct RunOptions {
  RunRequest request = RunRequest::kConvert;
  bool dryRun = false;  // --dry-run: read everything, write nothing, print the plan
  bool quiet = false;   // --quiet: no summary at the end
  bool undo = false;    // --undo: put back the last run, nothing else
  bool force = false;   // --force: with --undo, also over files changed since
  bool noUndo = false;  // --no-undo: a real run without an undo journal
};

// Returns the options among args: the first of --help, --version and the
// usage requests decides the request; --dry-run and --quiet count anywhere.
// Names are compared without regard to case.
RunOptions ReadRunOptions(int argc, char** argv);

// Replaces a DateFormat beginning with "VBBS" (any case) by "YYMMDD".
void NormaliseDateFormat(UserConversionSettings* settings);

// Returns the path of USERS.INF: PCBuser, '.', "INF".
std::string InfFilePath(const UserConversionSettings& settings);

// Returns ExpiresExtraVar read as a decimal number (0 for none).
int ExtraNumberOf(const UserConversionSettings& settings);

}  // namespace userxfer
