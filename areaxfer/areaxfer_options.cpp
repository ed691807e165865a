// AREAXFER's table of options and the rules of its switch reader.
#include "areaxfer/areaxfer_options.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/converter_settings.h"

namespace areaxfer {

namespace {

using options::OptionRow;
using options::RunAction;
using options::SettingKey;
using options::ValueKind;

// Holds the data that tells the shared options code how to read this program's command line and
// settings: one row for each option, and one policy with the rules and messages for switches. A
// row ties a switch to its key in the settings file, its default, its help text and its place in
// ConverterSettings. FIELD gives that place as an offset and a size, so a value can be stored
// without code of its own for each option. The two functions at the end hand out the table and the
// policy, which are constant and last as long as the program.
#define FIELD(f) .offset = offsetof(ConverterSettings, f), .size = sizeof(ConverterSettings::f)

// The key f of [AREAXFER], read as the order-th.
#define KEY(f, order) \
  SettingKey { "AREAXFER", #f, order, 0 }

// Designated initializers must follow the order in which OptionRow declares its members, and FIELD
// expands to two of them, so its position within a row matters. KEY only turns its name into text,
// so a misspelt key compiles, while a misspelt name in FIELD does not. The order numbers run from
// 0 to 10, each used once, and differ from the order of the rows: /UD= stands first but its key is
// read second, after that of /VM=. /DIR= and /DRIVE= have a field but no key, so their rows name
// no place in the settings file. The run actions have no field.
const OptionRow kOptions[] = {
    {.dosSwitch = "/UD=",
     .key = KEY(UseDIZ, 1),
     .kind = ValueKind::kLetter,
     FIELD(UseDIZ),
     .defaultValue = "Y",
     .valueHint = "Y|N",
     .help = "descriptions from FILE_ID.DIZ inside archives"},
    {.dosSwitch = "/SC=",
     .key = KEY(SkipCDs, 10),
     .kind = ValueKind::kLetter,
     FIELD(SkipCDs),
     .defaultValue = "Y",
     .valueHint = "Y|N",
     .help = "skip databases on CD-ROM"},
    {.dosSwitch = "/VM=",
     .key = KEY(MainVBBSDir, 0),
     .kind = ValueKind::kText,
     FIELD(MainVBBSDir),
     .defaultValue = "\\VBBS",
     .valueHint = "path",
     .help = "VBBS main directory"},
    {.dosSwitch = "/UP=",
     .key = KEY(UpdatePCBDir, 6),
     .kind = ValueKind::kLetter,
     FIELD(UpdatePCBDir),
     .defaultValue = "Y",
     .valueHint = "Y|N",
     .help = "update the conference's DIR.LST and DLPATH.LST"},
    {.dosSwitch = "/PD=",
     .key = KEY(PCBDAT, 5),
     .kind = ValueKind::kText,
     FIELD(PCBDAT),
     .defaultValue = "\\PCB\\PCBOARD.DAT",
     .valueHint = "path",
     .help = "path and name of PCBOARD.DAT"},
    {.dosSwitch = "/DL=",
     .key = KEY(DirListPath, 8),
     .kind = ValueKind::kText,
     FIELD(DirListPath),
     .defaultValue = "\\PCB\\GEN",
     .valueHint = "path",
     .help = "directory the DIR files are written in"},
    {.dosSwitch = "/FC=",
     .key = KEY(FileConfNo, 4),
     .kind = ValueKind::kNumberText,
     FIELD(FileConfNo),
     .defaultValue = "0",
     .valueHint = "number",
     .help = "conference whose files are updated"},
    {.dosSwitch = "/DS=",
     .key = KEY(DirSortOrder, 7),
     .kind = ValueKind::kNumberText,
     FIELD(DirSortOrder),
     .defaultValue = "1",
     .valueHint = "0-4",
     .help = "sort order of each directory list record"},
    {.dosSwitch = "/AB=",
     .key = KEY(AskBeforeOverwrite, 9),
     .kind = ValueKind::kLetter,
     FIELD(AskBeforeOverwrite),
     .defaultValue = "Y",
     .valueHint = "Y|N",
     .help = "ask before replacing conference files; N replaces"},
    {.dosSwitch = "/TEMP=",
     .key = KEY(TEMP, 2),
     .kind = ValueKind::kText,
     FIELD(TEMP),
     .defaultValue = "\\TEMP",
     .valueHint = "path",
     .help = "scratch directory for the archivers"},
    {.dosSwitch = "/FL=",
     .key = KEY(Limit, 3),
     .kind = ValueKind::kNumberText,
     FIELD(Limit),
     .defaultValue = "32767",
     .valueHint = "number",
     .help = "most databases that may qualify for conversion"},
    {.dosSwitch = "/DIR=",
     .kind = ValueKind::kText,
     FIELD(DirFilter),
     .defaultValue = "",
     .valueHint = "name",
     .help = "convert only this database; ALL converts every one"},
    {.dosSwitch = "/DRIVE=",
     .kind = ValueKind::kText,
     FIELD(DriveFilter),
     .defaultValue = "",
     .valueHint = "X",
     .help = "convert only the databases on drive X (upper and lower case differ)"},
    {.dosSwitch = "/?",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kUsage,
     .valueHint = "/H /HELP",
     .help = "the usage box (exit code 1)"},
    {.longName = "--help",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kHelp,
     .help = "this text (exit code 0)"},
    {.longName = "--version",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kVersion,
     .help = "the name and version (exit code 0)"},
    {.longName = "--dry-run",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kDryRun,
     .help = "read everything, write nothing, ask nothing: print the plan\n"
             "and end with the exit code the run would have"},
    {.longName = "--quiet",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kQuiet,
     .help = "no summary on the error output at the end of the run"},
    {.longName = "--map",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kMap,
     .longValue = options::LongValue::kNext,
     .valueHint = "FILE",
     .help = "convert every database the map FILE names, each into its\n"
             "conference (rules PATTERN CONFERENCE [DIRNAME]; FileConfNo unused)"},
    {.longName = "--write-map",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kWriteMap,
     .longValue = options::LongValue::kNext,
     .valueHint = "FILE",
     .help = "write a starting map into the new file FILE, a rule per\n"
             "database to FileConfNo, and nothing else"},
    {.longName = "--answer",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kAnswer,
     .longValue = options::LongValue::kJoined,
     .valueHint = "O|A|S",
     .help = "answer both questions of every conference without asking:\n"
             "O overwrite, A append, S skip"},
    {.longName = "--log",
     .kind = ValueKind::kRunAction,
     .action = RunAction::kLog,
     .longValue = options::LongValue::kNext,
     .valueHint = "FILE",
     .help = "write FILE: a tab-separated line for each listed file (database,\n"
             "name, size, where its description came from), each database\n"
             "left out and why, and each line of the error output"},
    options::kUndoOption,
    options::kForceOption,
    options::kNoUndoOption,
};

#undef KEY
#undef FIELD

// Returns an argument for a line of the error output: control characters
// as '?', cut to 40 characters ("..." after a longer one).
std::string Shown(std::string_view arg) {
  // The limit counts the argument's own characters; the "..." comes on top, so the longest result
  // has 43.
  constexpr std::size_t kShownLength = 40;
  // A string_view need not end in a NUL, and ScreenText is given a C string, so the argument is
  // copied first.
  const std::string whole(arg);
  // The extra byte is for the closing NUL.
  char shown[kShownLength + 1];
  ScreenText(whole.c_str(), shown, sizeof shown);
  const std::size_t length = std::strlen(shown);
  // A difference in length is the sign that the text was cut. This holds because a control
  // character is replaced by a single '?', which leaves the length alone. An argument of 50
  // characters comes back as 40 and gets the "..."; one of exactly 40 is returned whole and gets
  // none.
  return length == whole.size() ? std::string(shown) : std::string(shown) + "...";
}

// The words in braces are placeholders that the options code fills in, so they must keep their
// spelling when a message is reworded. Shown is passed along to make arguments fit for the error
// output. Numbers have the 16-bit range, whose upper end, 32767, is also the default of /FL=. Long
// names are matched with regard to case, so "--Help" is not "--help". numberCut has no text, so
// there is no message of that kind to print.
const options::SwitchPolicy kPolicy = {
    .usage = options::UsageForm::kFirstLetter,
    .usageWords = {},
    .longNamesCaseBlind = false,
    .emptyArgumentsIgnored = false,
    .range = texttools::kInt16Range,
    .blanks = texttools::LeadingBlanks::kSpaceAndTab,
    .numberCheck = options::NumberCheck::kWholeValue,
    .shown = Shown,
    .wording =
        {
            .notASwitch = "\"{arg}\" was ignored: not a switch (a switch begins with / or -)",
            .unknownSwitch =
                "\"{arg}\" was ignored: no switch has that name (areaxfer --help lists them)",
            .missingSeparator = "\"{arg}\" was ignored: a switch takes its value after '=' or "
                                "':', as in {switch}...",
            .notANumber = "{arg}: \"{value}\" is not a number, so {number} is used",
            .numberCut = nullptr,
        },
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed elsewhere. The
// rows must not be changed through it, and callers may keep it, since the array is never destroyed
// before the program ends.
std::span<const options::OptionRow> AreaxferOptions() { return kOptions; }

// This returns a reference to the one policy object, not a copy, so callers share it and need not
// free it.
const options::SwitchPolicy& AreaxferSwitchPolicy() { return kPolicy; }

}  // namespace areaxfer
