// USERXFER's table of options and the rules of its switch reader.
#include "userxfer/userxfer_options.h"

#include <cstddef>

#include "userxfer/conversion_settings.h"

namespace userxfer {

namespace {

using options::OptionRow;
using options::RunAction;
using options::SettingKey;
using options::Storage;
using options::ValueKind;

// Expands to two initialisers, the place of a field in UserConversionSettings and its size.
// Designated initialisers must follow the order of the members, so it stands after .kind and
// before .storage, .defaultValue and .flagValue in a row.
#define FIELD(f) \
  .offset = offsetof(UserConversionSettings, f), .size = sizeof(UserConversionSettings::f)

// Rows with a .key can also be set in the settings file; /NOEXP, /PE= and /HC= have none and come
// from the command line alone. /NOEXP shares its field with /VE= and stores "0", the value for no
// expiration date. A default changed here must change in UserConversionSettings too, and a new row
// needs its line in the manual page; the tests compare both. The 14206 in the help of /HC= is not
// enforced by the row: ConvertUsers refuses a higher number through HighestConferenceError.
const OptionRow kOptions[] = {
    {.dosSwitch = "/PU=",
     .key = SettingKey{"USERXFER", "PCBuser", 3, 0},
     .kind = ValueKind::kText,
     FIELD(PCBuser),
     .defaultValue = "USERS",
     .valueHint = "path",
     .help = "the USERS file to write (default USERS); USERS.INF goes\n"
             "beside it, named after it with the extension .INF"},
    // One character only from the file: "12" selects Extra1.
    {.dosSwitch = "/VE=",
     .key = SettingKey{"ACCTKEEP", "ExpiresExtraVar", 1, 1},
     .kind = ValueKind::kNumberText,
     FIELD(ExpiresExtraVar),
     .defaultValue = "0",
     .valueHint = "n",
     .help = "Extra field (1 to 53) holding the expiration date; 0: none"},
    {.dosSwitch = "/VF=",
     .key = SettingKey{"ACCTKEEP", "DateFormat", 2, 0},
     .kind = ValueKind::kText,
     FIELD(DateFormat),
     .defaultValue = "~",
     .valueHint = "layout",
     .help = "layout of that date, e.g. MM/DD/YY or DD-MMM-YYYY;\n"
             "VBBS means YYMMDD"},
    {.dosSwitch = "/VM=",
     .key = SettingKey{"ACCTKEEP", "MainVBBSDir", 0, 0},
     .kind = ValueKind::kText,
     FIELD(MainVBBSDir),
     .defaultValue = "\\VBBS",
     .valueHint = "dir",
     .help = "VBBS main directory (default \\VBBS)"},
    {.dosSwitch = "/Rpt=",
     .key = SettingKey{"USERXFER", "Report", 4, 0},
     .kind = ValueKind::kText,
     FIELD(Report),
     .defaultValue = "USERXFER.RPT",
     .valueHint = "path",
     .help = "the report (default USERXFER.RPT); a name beginning with\n"
             "NONE writes none"},
    {.dosSwitch = "/NOEXP",
     .kind = ValueKind::kFlag,
     FIELD(ExpiresExtraVar),
     .flagValue = "0",
     .help = "convert no expiration dates"},
    {.dosSwitch = "/PE=",
     .kind = ValueKind::kNumber,
     FIELD(ExpiredSecurityLevel),
     .storage = Storage::kInt,
     .defaultValue = "20",
     .counted = 3,
     .valueHint = "n",
     .help = "expired security level of every user (default 20)"},
    {.dosSwitch = "/HC=",
     .kind = ValueKind::kNumber,
     FIELD(HighestConference),
     .storage = Storage::kLong,
     .defaultValue = "0",
     .valueHint = "n",
     .help = "highest PCBoard conference in use (default 0, at most 14206)"},
    {.longName = "--dry-run",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kDryRun,
     .help = "read everything, write nothing, ask nothing: print the plan\n"
             "(output files, users, expiration dates, security levels)"},
    {.longName = "--quiet",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kQuiet,
     .help = "no summary on the error output at the end"},
    options::kUndoOption,
    options::kForceOption,
    options::kNoUndoOption,
    {.longName = "--help",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kHelp,
     .help = "this text; /?, -?, /H, -h, /HELP, ? and help show it too\n"
             "and end with exit code 1"},
    {.longName = "--version",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kVersion,
     .help = "name and version"},
};

#undef FIELD

// The arguments that ask for the usage text as the DOS programs of the
// family answer it.
const char* const kUsageWords[] = {"/?", "-?", "/H", "-H", "/HELP", "-HELP", "?", "HELP"};

// Problems with a switch become notes, which ConvertUsers prints on the error output before it
// goes on; none of them ends the run. The names in braces are filled in for each message, so they
// must keep their spelling. As /PE= counts 3 characters, /PE=2550 is told with the numberCut text
// and read as 255.
const options::SwitchPolicy kPolicy = {
    .usage = options::UsageForm::kListedWords,
    .usageWords = kUsageWords,
    .longNamesCaseBlind = true,
    .emptyArgumentsIgnored = true,
    .range = texttools::kLongRange,
    .blanks = texttools::LeadingBlanks::kAllWhiteSpace,
    .numberCheck = options::NumberCheck::kCountedCharacters,
    .shown = nullptr,
    .wording =
        {
            .notASwitch =
                "userxfer: '{arg}' ignored: switches begin with / or - (see userxfer --help)",
            .unknownSwitch =
                "userxfer: '{arg}' ignored: no switch of that name (see userxfer --help)",
            .missingSeparator = nullptr,
            .notANumber = "userxfer: '{arg}': the value is not a number, read as {number}",
            .numberCut =
                "userxfer: '{arg}': only the first {counted} characters count, read as {number}",
        },
};

}  // namespace

// The span only views the static table, so it stays valid for the whole run and its rows cannot be
// changed through it.
std::span<const options::OptionRow> UserxferOptions() { return kOptions; }

// Refers to the one static policy, whose word list and message texts are static as well; callers
// may keep the reference.
const options::SwitchPolicy& UserxferSwitchPolicy() { return kPolicy; }

}  // namespace userxfer
