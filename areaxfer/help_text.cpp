// AREAXFER's --help and --version texts (plain ASCII); the option lines
// and the keys come from the table of options.
#include "areaxfer/help_text.h"

#include <span>
#include <string>

#include "areaxfer/areaxfer_options.h"
#include "platform/console.h"
#include "settings/option_table.h"

namespace areaxfer {

#ifndef SYSMIG_VERSION
// Used when the build does not define the macro itself. The value has to be a quoted string
// literal, because ShowVersionText joins it with the literals on either side of it at compile
// time; a bare 1.0 would not compile there.
#define SYSMIG_VERSION "1.0"
#endif

namespace {

// The text before the switch lines.
constexpr char kBeforeSwitches[] =
    "Usage: areaxfer [switches] [--map FILE] [--answer=O|A|S] [--dry-run] [--quiet]\n"
    "                [--no-undo] [--log FILE]\n"
    "       areaxfer [switches] --write-map FILE\n"
    "       areaxfer --undo [--force] [--dry-run]\n"
    "       areaxfer --help | --version\n"
    "\n"
    "Converts the file databases of a VBBS installation into PCBoard DIR files\n"
    "and adds them to a PCBoard conference's directory list (DIR.LST) and\n"
    "download path list (DLPATH.LST).\n"
    "\n"
    "Switches begin with / or -, then the name in any case, then = or : and the\n"
    "value. A switch wins over the settings file; of two, the later one wins.\n";

// Between the switch lines and the long option lines.
constexpr char kBeforeLongOptions[] =
    "In a shell, quote DOS paths so the backslashes stay: /DL='C:\\PCB\\GEN'.\n"
    "\n"
    "Long options:\n";

// Between the long option lines and the keys with their defaults.
constexpr char kBeforeKeys[] =
    "\n"
    "Settings file SYSMIG.INI, looked for in the working folder, then in each\n"
    "folder of the environment variable INIT (DOS paths separated by ';'). Lines\n"
    "end in CR LF or LF. [SECTION] headers, Key=value lines; a line beginning\n"
    "with *, # or REM is a comment. A key missing from [AREAXFER] is taken from\n"
    "[COMMON]. The keys of [AREAXFER] with their defaults:\n";

// After the keys.
constexpr char kAfterKeys[] =
    "\n"
    "Drives: a DOS path X:\\... lies in the host folder named by the environment\n"
    "variable SYSMIG_DRIVE_X, for example SYSMIG_DRIVE_C=/srv/bbs/c for C:\\.\n"
    "Names are found without regard to case. SYSMIG_CONSOLE=utf8, cp437 or ascii\n"
    "chooses how the boxes are drawn.\n"
    "\n"
    "Map file of --map: one rule a line, PATTERN CONFERENCE [DIRNAME], e.g.\n"
    "  UTIL*     1           # every database beginning with UTIL, to conference 1\n"
    "  GAMES     2  PLAY     # GAMES to conference 2, in the DIR file PLAY\n"
    "PATTERN is a database name in any case (* any characters, ? any one), the\n"
    "first rule that matches wins, and a database no rule matches is not\n"
    "converted. Lines beginning with # are comments. A map that cannot be read,\n"
    "a line that is not a rule, a conference PCBOARD.DAT does not have, or one\n"
    "DIR file name for two databases: exit code 2 before anything is written.\n"
    "\n"
    "Keys at a question about an existing DIR.LST or DLPATH.LST: O overwrite,\n"
    "A append, S skip updating it, X (any other key, or Ctrl-C) end the run.\n"
    "With a map, both questions are asked for each conference in turn.\n"
    "During the conversion ESC or Ctrl-C ends the run.\n"
    "\n"
    "Exit codes:\n"
    "  0   all databases processed\n"
    "  1   usage box shown\n"
    "  2   the run was ended at a question about an existing conference file;\n"
    "      or the map, --answer or --write-map FILE cannot be used (nothing written)\n"
    "  3   ESC (or Ctrl-C) during the conversion\n"
    "  4   the file named by PCBDAT does not exist\n"
    "  5   a DIR file, directory list record or download path line was not\n"
    "      written (each reported with its path), a download path is longer than\n"
    "      30 characters, the conference is not in PCBOARD.DAT or its files\n"
    "      cannot be read, or DirSortOrder is not 0 to 4; at once, nothing\n"
    "      written: an output is a file the run reads, or another run holds\n"
    "      the directory list or download path list\n"
    "  8   the scratch directory is missing and cannot be made\n"
    "  9   more databases qualify than the limit allows (raise it with /FL=)\n"
    "  99  PCBOARD.DAT cannot be found or loaded, or a PCBoard file fails\n"
    "  129, 143  ended by SIGHUP or SIGTERM (otherwise as 2 and 3); any other\n"
    "      signal that ends a program gives 128 + its number (141 for a closed\n"
    "      standard output)\n"
    "  other  a VBBS file cannot be found, opened or read\n"
    "  20  the undo journal cannot be written: the run did not start\n"
    "  21, 22, 23  --undo: nothing to undo; files changed since the run (nothing\n"
    "      put back); a file could not be put back\n"
    "\n"
    "Every real run keeps an undo journal in SYSMIG.UNDO in the working folder;\n"
    "areaxfer --undo puts the files of the last run back. After A (append), a\n"
    "record or download path the list holds already is not added again.\n";

}  // namespace

// Builds the text anew on each call from four fixed passages with three generated blocks between
// them. The blocks are all made from the one table, so a row added or changed there needs no edit
// here. The passages are written by hand: the usage lines at the top, the map file rules, the keys
// at the questions and the exit codes have to be changed in the constants above whenever the
// program's behaviour changes.
std::string HelpText() {
  const std::span<const options::OptionRow> table = areaxfer::AreaxferOptions();
  // The switch and long option lines: the switch column 12 wide, the help
  // padded to 50 before the key.
  constexpr options::HelpLayout kLayout = {.indent = 2, .column = 12, .keyColumn = 50};
  // Indent and column are the same as in kLayout, which keeps both groups of option lines in one
  // shape; only keyColumn differs, 0 in place of 50.
  constexpr options::HelpLayout kLongLayout = {.indent = 2, .column = 12, .keyColumn = 0};
  // The order matters, since each passage leads into the block after it: kBeforeLongOptions ends
  // with its "Long options:" heading, and kBeforeKeys with the sentence that announces the keys.
  // kBeforeKeys and kAfterKeys open with a newline, which makes a blank line only when the block
  // before them has ended its own last line. The sum runs from left to right and needs a string on
  // one side of each plus, so the first two operands cannot both be character arrays.
  return kBeforeSwitches + options::SwitchHelpLines(table, kLayout) + kBeforeLongOptions +
         options::LongOptionHelpLines(table, kLongLayout) + kBeforeKeys +
         options::KeyDefaultLines(table, 2, {27, 22}) + kAfterKeys;
}

void ShowHelpText() {
  // The string is a temporary that lives until the end of this statement, so the pointer from
  // c_str() holds for the call but must not be kept for later use.
  platform::ConsoleWrite(HelpText().c_str());
  // Flushed here so that the text does not wait in a buffer for a later write or for the end of
  // the program.
  platform::ConsoleFlush();
}

// The line is put together by the compiler from adjacent literals, so nothing is built at run
// time. With the default version it reads "areaxfer (sysmig) 1.0" and a newline.
void ShowVersionText() {
  platform::ConsoleWrite("areaxfer (sysmig) " SYSMIG_VERSION "\n");
  platform::ConsoleFlush();
}

}  // namespace areaxfer
