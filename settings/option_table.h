// A program's options as one table, and the switch reader both programs
// share. Each row is one option: its long name, its DOS switch, its settings
// key, the kind of value it takes, its default and its help line. The switch
// reader, the run requests, the settings lookup and --help all read the
// table; where the programs' rules differ, a SwitchPolicy says how.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/text_tools.h"

namespace options {

// How a switch takes its value (the text after '=' or ':').
enum class ValueKind {
  kLetter,      // one letter (Y/N): it replaces the field's first character
  kText,        // text, cut to what the field holds
  kNumberText,  // a number kept as text, cut to what the field holds
  kNumber,      // a number read into an int or long field
  kFlag,        // no value: the switch name begins the argument; the field takes flagValue
  kRunAction,   // a long option or the usage request: no field
};

// How a field holds its value.
enum class Storage { kChars, kInt, kLong };

// What a long option or a usage request asks of the run.
enum class RunAction {
  kNone,
  kHelp,
  kVersion,
  kUsage,
  kDryRun,
  kQuiet,
  kMap,       // a map file to convert by
  kWriteMap,  // a starting map file to write
  kAnswer,    // the answer to every question
  kUndo,      // put the last run back
  kNoUndo,    // run without a journal
  kForce,     // with --undo: also files changed since
  kLog,       // a file to log the run in
};

// How a long option takes a value.
enum class LongValue {
  kNone,    // no value
  kNext,    // the next argument ("--map FILE"), or after '=' ("--map=FILE")
  kJoined,  // after '=' only ("--answer=O")
};

// The settings key of an option.
struct SettingKey {
  const char* section = nullptr;  // e.g. "AREAXFER"; nullptr: the option has no key
  const char* name = nullptr;     // e.g. "FileConfNo"
  int order = 0;                  // the keys are read, and listed, in this order
  std::size_t chars = 0;          // characters taken from the file; 0: all the field holds
};

// One option of a program.
struct OptionRow {
  const char* longName = nullptr;   // "--dry-run", or nullptr
  const char* dosSwitch = nullptr;  // "/FC=" (takes a value), "/NOEXP" (flag), "/?", or nullptr
  SettingKey key = {};
  ValueKind kind = ValueKind::kText;
  std::size_t offset = 0;  // the field in the program's settings
  std::size_t size = 0;    // bytes of a kChars field
  Storage storage = Storage::kChars;
  const char* defaultValue = nullptr;  // the field before the file and the switches
  std::size_t counted = 0;             // kNumber: characters of the value that count; 0: all
  const char* flagValue = nullptr;     // kFlag: the text the field takes
  RunAction action = RunAction::kNone;
  LongValue longValue = LongValue::kNone;  // a long option's value
  const char* valueHint = nullptr;         // --help: the value's form ("Y|N"), or other spellings
  const char* help = nullptr;              // --help: the help line; '\n' starts a continuation line
};

// The long options of the undo journal, the same in both programs' tables.
inline constexpr OptionRow kUndoOption = {
    .longName = "--undo",
    .kind = ValueKind::kRunAction,
    .action = RunAction::kUndo,
    .help =
        "put back every file the last run changed (from SYSMIG.UNDO);\n"
        "with --dry-run only say what would be put back"};
inline constexpr OptionRow kForceOption = {
    .longName = "--force",
    .kind = ValueKind::kRunAction,
    .action = RunAction::kForce,
    .help = "with --undo: put back also files changed since that run"};
inline constexpr OptionRow kNoUndoOption = {.longName = "--no-undo",
                                            .kind = ValueKind::kRunAction,
                                            .action = RunAction::kNoUndo,
                                            .help = "run without an undo journal"};

// How a program recognises a request for its usage text.
enum class UsageForm {
  kFirstLetter,  // H, h or ? after the / or - of a switch, or first in a bare
                 // argument: the switch pass stops there
  kListedWords,  // one of usageWords, case-blind: the switch pass passes over it
};

// How a number switch whose value is not read as written is told.
enum class NumberCheck {
  kWholeValue,         // the whole value must be a number
  kCountedCharacters,  // the characters that count must be; more of them are told too
};

// The lines about arguments that were not understood. In each, {arg} stands
// for the argument, {value} for a switch's value (both as `shown` makes
// them), {switch} for the switch as the argument began it with '=' ("-DIR="),
// {number} for the number read and {counted} for the characters that count.
struct ArgumentWording {
  const char* notASwitch;        // an argument without / or -
  const char* unknownSwitch;     // no switch has its name
  const char* missingSeparator;  // a value switch without '=' or ':'; nullptr: unknownSwitch
  const char* notANumber;        // a number switch whose value is not a number
  const char* numberCut;         // kCountedCharacters: a number longer than what counts
};

// The rules in which the programs' switch readers differ.
struct SwitchPolicy {
  UsageForm usage;
  std::span<const char* const> usageWords;  // kListedWords
  bool longNamesCaseBlind;                  // else spelled exactly
  bool emptyArgumentsIgnored;               // else an empty argument is not a switch
  texttools::DecimalRange range;            // saturation of the numbers read
  texttools::LeadingBlanks blanks;          // what a number may begin with
  NumberCheck numberCheck;
  std::string (*shown)(std::string_view text);  // arguments in the lines; nullptr: as given
  ArgumentWording wording;
};

// What a switch pass did besides setting fields.
struct SwitchPass {
  bool usage = false;              // an argument asked for the usage text (kFirstLetter)
  std::vector<std::string> notes;  // a line for each argument not understood, in order
};

// Applies argv[1..argc-1] from left to right to the fields of settings (the
// program's settings struct the table's offsets point into). Returns the
// lines about what was not understood, and whether the pass stopped at a
// usage request (later arguments are then not applied). Long options and
// null arguments are passed over silently.
SwitchPass ApplySwitches(std::span<const OptionRow> table, const SwitchPolicy& policy,
                         void* settings, int argc, const char* const* argv);

// The value given to a long option that takes one.
struct RunValue {
  RunAction action = RunAction::kNone;
  std::string text;      // the value
  bool missing = false;  // the option ended the command line, or had no '=' (kJoined)
};

// The long options and usage requests of a command line.
struct RunRequests {
  RunAction first = RunAction::kNone;  // the first help, version or usage request
  unsigned seen = 0;                   // bit (1 << action) of every action asked for
  std::vector<RunValue> values;        // the value of each long option with one, in order

  // Returns true when action was asked for anywhere.
  bool Has(RunAction action) const { return (seen >> static_cast<unsigned>(action) & 1u) != 0; }

  // Returns the last value given for action, or nullptr when it was not asked for.
  const RunValue* Value(RunAction action) const;
};

// Returns the long options among argv[1..argc-1] and, for kListedWords, the
// usage requests (kFirstLetter ones are found by the switch pass). A long
// option that takes its value from the next argument takes it whatever it
// is; the switch pass passes over it too.
RunRequests ReadRunRequests(std::span<const OptionRow> table, const SwitchPolicy& policy, int argc,
                            const char* const* argv);

// Returns the warnings of SettingsWarnings (settings/ini_settings.h) about
// the keys of the table in the settings file fileName, in line order.
std::vector<std::string> TableSettingsWarnings(std::span<const OptionRow> table,
                                               const char* fileName);

// Reads every key of the table from the settings file fileName, in key
// order, into its field (its default when the file has none), and sets the
// field of every value option without a key to its default.
void ReadTableSettings(std::span<const OptionRow> table, void* settings, const char* fileName);

// Returns the rows that have a settings key, in key order.
std::vector<const OptionRow*> KeyRows(std::span<const OptionRow> table);

// Where --help puts the columns of an option line.
struct HelpLayout {
  std::size_t indent;     // blanks before the switch
  std::size_t column;     // width of the switch column
  std::size_t keyColumn;  // 0: no key; else the help padded to it, then "(Key)"
};

// Returns the --help lines of the rows with a DOS switch, in table order.
std::string SwitchHelpLines(std::span<const OptionRow> table, const HelpLayout& layout);

// Returns the --help lines of the rows with only a long name, in table order;
// a long option with a value shows its valueHint after a blank (kNext) or
// an '=' (kJoined).
std::string LongOptionHelpLines(std::span<const OptionRow> table, const HelpLayout& layout);

// Returns the keys with their defaults ("Key=default") in key order, as
// many a line as widths has entries plus one, each but a line's last padded
// to its width.
std::string KeyDefaultLines(std::span<const OptionRow> table, std::size_t indent,
                            std::initializer_list<std::size_t> widths);

// Returns a line for each section with its keys in key order ("[SECTION]"
// padded to the switch column, the keys separated by ", ", a key read
// shorter than its field with the characters read).
std::string KeySectionLines(std::span<const OptionRow> table, const HelpLayout& layout);

}  // namespace options
