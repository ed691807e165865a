// USERXFER's --help and --version texts; the option lines and the keys
// come from the table of options.
#include "userxfer/usage.h"

#include <span>

#include "settings/option_table.h"
#include "userxfer/userxfer_options.h"

namespace userxfer {

#ifndef SYSMIG_VERSION
// Fallback for a build that does not define the version itself. Any definition has to be a quoted
// string literal, because VersionText joins it to the literals beside it; a bare number there
// would not compile.
#define SYSMIG_VERSION "1.0"
#endif

namespace {

// The text before the switch lines.
constexpr char kBeforeSwitches[] =
    "userxfer: converts the VBBS user file into PCBoard's USERS and USERS.INF\n"
    "\n"
    "Usage: userxfer [switches] [--dry-run] [--quiet]\n"
    "       userxfer --help | --version\n"
    "\n"
    "Switches begin with / or -, are matched without regard to case and take\n"
    "their value after = or :; a later switch wins over an earlier one and over\n"
    "the settings file:\n";

// Between the switch lines and the long option lines.
constexpr char kBeforeLongOptions[] =
    "\n"
    "Options:\n";

// Between the long option lines and the keys.
constexpr char kBeforeKeys[] =
    "\n"
    "Settings file SYSMIG.INI, in the working directory, else in each directory\n"
    "listed (separated by ;) in INIT; each key also in section [COMMON]:\n";

// After the keys.
constexpr char kAfterKeys[] =
    "\n"
    "DOS paths: drive X: is the host folder named by the environment variable\n"
    "SYSMIG_DRIVE_X (for example SYSMIG_DRIVE_C=/srv/bbs/c); a path without a\n"
    "drive is on the drive whose folder holds the working directory. Quote\n"
    "backslashes in a shell: userxfer '/VM=C:\\VBBS' '/PU=C:\\PCB\\MAIN\\USERS'\n"
    "\n"
    "When USERS exists the program asks first: only an answer beginning with Y\n"
    "goes on. Ctrl-C there is the answer N; during the conversion it stops the\n"
    "run after closing USERS and USERS.INF at a whole record.\n"
    "\n"
    "Exit codes:\n"
    "  0         conversion done\n"
    "  1         usage shown for /? and the like\n"
    "  6         the overwrite question not answered Y, or Ctrl-C\n"
    "  9         USERS not created or not written, USERS.INF not written\n"
    "            completely, /HC too large, or users not converted (after a\n"
    "            record with an empty alias, or past number 32767); before\n"
    "            anything is written: an output is a file the run reads, or\n"
    "            another run holds USERS\n"
    "  129, 143  ended by SIGHUP or SIGTERM, the files closed at a whole record;\n"
    "            any other signal that ends a program gives 128 + its number\n"
    "            (141 for a closed standard output)\n"
    "  157, 159, 245  the VBBS system paths or user file cannot be read\n";

}  // namespace

// Alternates the fixed texts above with three blocks made from the option table, so a row added to
// the table needs no edit here. The usage lines, the shell example and the exit codes are plain
// text and have to be kept in step by hand.
std::string UsageText() {
  // The span only views the rows, which must stay alive through the three calls below.
  const std::span<const options::OptionRow> table = userxfer::UserxferOptions();
  // Every option line has a switch column 13 wide.
  constexpr options::HelpLayout kLayout = {.indent = 2, .column = 13, .keyColumn = 0};
  // The order is fixed by the texts: each of the first three ends with the heading or sentence
  // that introduces the block after it. The later ones begin with a line end, which shows as a
  // blank line only if the block before has ended its own last line.
  return kBeforeSwitches + options::SwitchHelpLines(table, kLayout) + kBeforeLongOptions +
         options::LongOptionHelpLines(table, kLayout) + kBeforeKeys +
         options::KeySectionLines(table, kLayout) + kAfterKeys;
}

// The compiler joins the adjacent literals, so the fallback gives "userxfer (sysmig) 1.0" and a
// line end.
std::string VersionText() { return "userxfer (sysmig) " SYSMIG_VERSION "\n"; }

}  // namespace userxfer
