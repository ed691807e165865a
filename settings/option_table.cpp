// The shared switch reader, settings lookup and --help lines over a table.
#include "settings/option_table.h"

#include <algorithm>
#include <cstdint>

#include "settings/ini_settings.h"

namespace options {

namespace {

using texttools::CopyBounded;
using texttools::EqualNoCase;
using texttools::StartsWithNoCase;

// Returns true when the switch takes a value after '=' or ':'.
bool TakesValue(const OptionRow& row) {
  // Reads dosSwitch without a null check, so the row must have one; "/FC=" takes a value, "/NOEXP"
  // does not.
  const std::string_view spelled(row.dosSwitch);
  return !spelled.empty() && spelled.back() == '=';
}

// Returns the switch's name: without its '/' and its '='.
std::string_view SwitchName(const OptionRow& row) {
  std::string_view name(row.dosSwitch);
  name.remove_prefix(1);
  if (TakesValue(row)) name.remove_suffix(1);
  return name;
}

// Returns true for the rows the switch pass matches arguments against.
bool IsSwitchRow(const OptionRow& row) {
  // A kRunAction row such as "/?" has its dosSwitch for the help lines only. Usage requests are
  // recognised by IsUsageRequest; without this test the row would match here as a flag.
  return row.dosSwitch != nullptr && row.kind != ValueKind::kRunAction;
}

// Finds the field by its byte offset, so settings must be the very struct the table's offsets were
// taken from.
char* Field(void* settings, const OptionRow& row) {
  return static_cast<char*>(settings) + row.offset;
}

// Stores a number into an int or long field.
void PutNumber(void* settings, const OptionRow& row, int64_t number) {
  char* field = Field(settings, row);
  // Anything but kInt is written as a long, so a number row must name its storage. The casts do
  // not check: the range given to ReadDecimal has to keep the number within the field.
  if (row.storage == Storage::kInt) {
    *reinterpret_cast<int*>(field) = static_cast<int>(number);
  } else {
    *reinterpret_cast<long*>(field) = static_cast<long>(number);
  }
}

std::string Shown(const SwitchPolicy& policy, std::string_view text) {
  return policy.shown != nullptr ? policy.shown(text) : std::string(text);
}

// One {name} of a wording and the text that stands for it.
struct Filling {
  std::string_view name;
  std::string text;
};

// Returns pattern with every {name} of fillings replaced by its text.
std::string Fill(std::string_view pattern, std::initializer_list<Filling> fillings) {
  std::string line;
  // Each round moves the text before a '{' and its filling to line. Filled-in text is not searched
  // again, so an argument that itself contains "{value}" appears as typed.
  while (!pattern.empty()) {
    const std::size_t open = pattern.find('{');
    const std::size_t close = pattern.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    line += pattern.substr(0, open);
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    auto filling = std::find_if(fillings.begin(), fillings.end(),
                                [&](const Filling& f) { return f.name == name; });
    // A name without a filling stays in the line, braces included.
    line += filling != fillings.end() ? filling->text
                                      : std::string(pattern.substr(open, close - open + 1));
    pattern.remove_prefix(close + 1);
  }
  line += pattern;
  return line;
}

// True when arg asks for the usage text.
bool IsUsageRequest(const SwitchPolicy& policy, std::string_view arg) {
  if (policy.usage == UsageForm::kListedWords) {
    return std::any_of(policy.usageWords.begin(), policy.usageWords.end(),
                       [&](const char* word) { return EqualNoCase(arg, word); });
  }
  const bool isSwitch = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
  const std::size_t at = isSwitch ? 1 : 0;
  if (at >= arg.size()) return false;
  // This one character decides: "/Hello", "-h" and a bare "Hx" all ask for usage, so under
  // kFirstLetter a switch whose name begins with H is never reached.
  const char c = arg[at];
  return c == 'H' || c == 'h' || c == '?';
}

// Returns true when text is name, spelled as the policy says.
bool IsLongName(const SwitchPolicy& policy, std::string_view text, std::string_view name) {
  return policy.longNamesCaseBlind ? EqualNoCase(text, name) : text == name;
}

// Returns the row whose long name arg is (followed by '=' and a value, for
// one that takes a value), or nullptr.
const OptionRow* FindLongName(std::span<const OptionRow> table, const SwitchPolicy& policy,
                              std::string_view arg) {
  for (const OptionRow& row : table) {
    if (row.longName == nullptr) continue;
    if (IsLongName(policy, arg, row.longName)) return &row;
    const std::size_t length = std::string_view(row.longName).size();
    // The character right after the name must be '=', so "--mapx=1" is not taken for "--map".
    if (row.longValue != LongValue::kNone && arg.size() > length && arg[length] == '=' &&
        IsLongName(policy, arg.substr(0, length), row.longName)) {
      return &row;
    }
  }
  return nullptr;
}

// Returns true when the long option row, given as arg, takes the next
// argument as its value.
bool TakesNextArgument(const OptionRow& row, std::string_view arg) {
  // FindLongName has matched arg, so equal lengths mean the bare name: "--map" takes the next
  // argument, "--map=a" does not.
  return row.longValue == LongValue::kNext && arg.size() == std::string_view(row.longName).size();
}

// The switch an argument's text (after its / or -) names, and its value.
struct SwitchMatch {
  const OptionRow* row = nullptr;
  std::string_view value;
};

SwitchMatch FindSwitch(std::span<const OptionRow> table, std::string_view text) {
  for (const OptionRow& row : table) {
    if (!IsSwitchRow(row)) continue;
    const std::string_view name = SwitchName(row);
    if (!StartsWithNoCase(text, name)) continue;
    // A flag matches on its prefix alone, so "/office" sets "/OFF". Row order matters: a flag
    // whose name begins another switch's name hides that switch if its row comes first.
    if (!TakesValue(row)) return {&row, {}};
    // A value switch needs its separator right after the name. For "NAMEX=1" the row "/NAME="
    // finds an X there, and the search goes on.
    if (text.size() > name.size() && (text[name.size()] == '=' || text[name.size()] == ':')) {
      return {&row, text.substr(name.size() + 1)};
    }
  }
  return {};
}

// Returns the line about a number switch's value that is not read as
// written, or "".
std::string NumberNote(const SwitchPolicy& policy, std::string_view arg, std::string_view value,
                       std::size_t counted) {
  const std::string_view used = counted != 0 ? value.substr(0, counted) : value;
  const int64_t number = texttools::ReadDecimal(used, policy.range, policy.blanks);
  const bool whole = policy.numberCheck == NumberCheck::kWholeValue;
  const std::initializer_list<Filling> fillings = {
      {"arg", Shown(policy, arg)},
      {"value", Shown(policy, value)},
      {"number", std::to_string(number)},
      {"counted", std::to_string(counted)},
  };
  // kWholeValue tests the full text, so "12345x" is told even where five characters count;
  // kCountedCharacters tests just those five and leaves the x to the numberCut line.
  if (!texttools::IsWholeDecimal(whole ? value : used, policy.blanks)) {
    return Fill(policy.wording.notANumber, fillings);
  }
  // With counted 3, "1000" is told as cut to 100. A kWholeValue policy never fills this wording,
  // so its numberCut may be null.
  if (!whole && used.size() < value.size()) return Fill(policy.wording.numberCut, fillings);
  return "";
}

// Sets the row's field from a switch's value. Returns the line about a
// number not read as written, or "".
std::string ApplyValue(const SwitchPolicy& policy, void* settings, const OptionRow& row,
                       std::string_view arg, std::string_view value) {
  char* field = Field(settings, row);
  switch (row.kind) {
    // Replaces one character and leaves the rest: "YE" with the value "no" becomes "nE". An empty
    // value writes the terminator, which empties the string.
    case ValueKind::kLetter: field[0] = value.empty() ? '\0' : value[0]; return "";
    case ValueKind::kText: CopyBounded(field, value, row.size); return "";
    case ValueKind::kNumberText:
      // The text is stored even when it is not a number; the note only reports what was read from
      // it. The terminator takes one byte, hence size - 1.
      CopyBounded(field, value, row.size);
      return NumberNote(policy, arg, value, row.size - 1);
    case ValueKind::kNumber: {
      const std::string_view used = row.counted != 0 ? value.substr(0, row.counted) : value;
      PutNumber(settings, row, texttools::ReadDecimal(used, policy.range, policy.blanks));
      return NumberNote(policy, arg, value, row.counted);
    }
    case ValueKind::kFlag: CopyBounded(field, row.flagValue, row.size); return "";
    case ValueKind::kRunAction: return "";
  }
  return "";
}

// Returns the line about an argument that no switch matched.
std::string IgnoredNote(std::span<const OptionRow> table, const SwitchPolicy& policy,
                        std::string_view arg) {
  const std::initializer_list<Filling> shown = {{"arg", Shown(policy, arg)}};
  if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) {
    return Fill(policy.wording.notASwitch, shown);
  }
  if (policy.wording.missingSeparator != nullptr) {
    for (const OptionRow& row : table) {
      // The name must match in full: "-name" is told as "-NAME=", with the argument's own first
      // character and the table's spelling.
      if (IsSwitchRow(row) && TakesValue(row) && EqualNoCase(arg.substr(1), SwitchName(row))) {
        const std::string spelled = arg[0] + std::string(SwitchName(row)) + "=";
        return Fill(policy.wording.missingSeparator,
                    {{"arg", Shown(policy, arg)}, {"switch", spelled}});
      }
    }
  }
  return Fill(policy.wording.unknownSwitch, shown);
}

// Returns text padded with blanks to width (one blank after a longer one).
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Never cuts: "--dry-run" has 9 characters and becomes 10 wide at width 9, so it cannot run into
  // the next column.
  padded.resize(std::max(width, text.size() + 1), ' ');
  return padded;
}

// Returns one option line: the left column, then the help with its
// continuation lines indented to the help's column.
std::string OptionLine(std::string_view left, const OptionRow& row, const HelpLayout& layout) {
  std::string help(row.help != nullptr ? row.help : "");
  if (layout.keyColumn != 0 && row.key.name != nullptr) {
    help = Padded(help, layout.keyColumn) + "(" + row.key.name + ")";
  }
  const std::string continuation = "\n" + std::string(layout.indent + layout.column, ' ');
  std::string line = std::string(layout.indent, ' ') + Padded(left, layout.column);
  for (char c : help) {
    if (c == '\n') {
      line += continuation;
    } else {
      line += c;
    }
  }
  return line + "\n";
}

}  // namespace

SwitchPass ApplySwitches(std::span<const OptionRow> table, const SwitchPolicy& policy,
                         void* settings, int argc, const char* const* argv) {
  SwitchPass pass;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string_view arg(argv[i]);
    if (arg.empty() && policy.emptyArgumentsIgnored) continue;
    // A long name never is a usage request; the value it takes is no switch.
    if (const OptionRow* row = FindLongName(table, policy, arg)) {
      // The value must be skipped here just as ReadRunRequests consumes it, or "--map help" would
      // stop the pass. At the end of the command line the extra step only ends the loop.
      if (TakesNextArgument(*row, arg)) ++i;
      continue;
    }
    if (IsUsageRequest(policy, arg)) {
      if (policy.usage == UsageForm::kListedWords) continue;
      pass.usage = true;
      return pass;
    }
    // The test for empty keeps arg[0] within bounds; an argument without '/' or '-' gets a null
    // row and goes to IgnoredNote.
    const SwitchMatch match = !arg.empty() && (arg[0] == '/' || arg[0] == '-')
                                  ? FindSwitch(table, arg.substr(1))
                                  : SwitchMatch{};
    std::string note = match.row != nullptr
                           ? ApplyValue(policy, settings, *match.row, arg, match.value)
                           : IgnoredNote(table, policy, arg);
    if (!note.empty()) pass.notes.push_back(std::move(note));
  }
  return pass;
}

// Walks argv with the same FindLongName and TakesNextArgument steps as ApplySwitches, so that both
// agree on which arguments are values; change them together. Unlike that pass it does not stop at
// a kFirstLetter usage request, so long options after "/H" still count.
RunRequests ReadRunRequests(std::span<const OptionRow> table, const SwitchPolicy& policy, int argc,
                            const char* const* argv) {
  RunRequests requests;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string_view arg(argv[i]);
    RunAction action = RunAction::kNone;
    if (const OptionRow* row = FindLongName(table, policy, arg)) {
      action = row->action;
      if (row->longValue != LongValue::kNone) {
        RunValue value;
        value.action = action;
        if (TakesNextArgument(*row, arg)) {
          value.missing = i + 1 >= argc || argv[i + 1] == nullptr;
          if (!value.missing) value.text = argv[++i];
        } else if (arg.size() > std::string_view(row->longName).size()) {
          // The value starts after the '=' that FindLongName checked. "--map=" gives an empty
          // text, which is not a missing one.
          value.text = arg.substr(std::string_view(row->longName).size() + 1);
        } else {
          value.missing = true;
        }
        requests.values.push_back(std::move(value));
      }
    } else if (policy.usage == UsageForm::kListedWords && IsUsageRequest(policy, arg)) {
      action = RunAction::kUsage;
    } else {
      continue;
    }
    // The shift needs action values below the width of unsigned. The bit is set even when the
    // option's value is missing.
    requests.seen |= 1u << static_cast<unsigned>(action);
    const bool decides =
        action == RunAction::kHelp || action == RunAction::kVersion || action == RunAction::kUsage;
    if (decides && requests.first == RunAction::kNone) requests.first = action;
  }
  return requests;
}

const RunValue* RunRequests::Value(RunAction action) const {
  // Searches from the back, so the last one wins. The pointer is valid only while values stays
  // unchanged.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (it->action == action) return &*it;
  }
  return nullptr;
}

// The result points into table and copies no row, so the table must outlive it.
std::vector<const OptionRow*> KeyRows(std::span<const OptionRow> table) {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : table) {
    if (row.key.name != nullptr) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const OptionRow* a, const OptionRow* b) {
    return a->key.order < b->key.order;
  });
  return rows;
}

std::vector<std::string> TableSettingsWarnings(std::span<const OptionRow> table,
                                               const char* fileName) {
  std::vector<SettingsLookup> lookups;
  for (const OptionRow* row : KeyRows(table)) lookups.push_back({row->key.section, row->key.name});
  return SettingsWarnings(fileName, lookups);
}

void ReadTableSettings(std::span<const OptionRow> table, void* settings, const char* fileName) {
  for (const OptionRow* row : KeyRows(table)) {
    // The size includes the terminator: chars of 1 gives 2, so "42" is read as "4" even where the
    // field holds more. It is passed as int16_t and must not exceed 32767.
    const std::size_t size = row->key.chars != 0 ? row->key.chars + 1 : row->size;
    GetIniSetting(row->key.section, row->key.name, row->defaultValue, Field(settings, *row),
                  static_cast<int16_t>(size), fileName);
  }
  for (const OptionRow& row : table) {
    if (row.key.name != nullptr || row.defaultValue == nullptr) continue;
    if (row.kind == ValueKind::kNumber) {
      // No policy is at hand here, so the default is read with kLongRange, not with the program's
      // own range.
      PutNumber(settings, row, texttools::ReadDecimal(row.defaultValue, texttools::kLongRange));
    } else if (row.kind != ValueKind::kRunAction && row.kind != ValueKind::kFlag) {
      // Flags do not come here: their flagValue is stored when the switch is given, and the field
      // may belong to another row too.
      CopyBounded(Field(settings, row), row.defaultValue, row.size);
    }
  }
}

std::string SwitchHelpLines(std::span<const OptionRow> table, const HelpLayout& layout) {
  std::string lines;
  for (const OptionRow& row : table) {
    if (row.dosSwitch == nullptr) continue;
    std::string left = row.dosSwitch;
    if (row.valueHint != nullptr) left += (TakesValue(row) ? "" : " ") + std::string(row.valueHint);
    lines += OptionLine(left, row, layout);
  }
  return lines;
}

std::string LongOptionHelpLines(std::span<const OptionRow> table, const HelpLayout& layout) {
  std::string lines;
  for (const OptionRow& row : table) {
    // Rows that also have a DOS switch belong to SwitchHelpLines, so no row is listed twice.
    if (row.longName == nullptr || row.dosSwitch != nullptr) continue;
    std::string left = row.longName;
    if (row.longValue != LongValue::kNone && row.valueHint != nullptr) {
      left += (row.longValue == LongValue::kJoined ? "=" : " ") + std::string(row.valueHint);
    }
    lines += OptionLine(left, row, layout);
  }
  return lines;
}

std::string KeyDefaultLines(std::span<const OptionRow> table, std::size_t indent,
                            std::initializer_list<std::size_t> widths) {
  const std::vector<const OptionRow*> rows = KeyRows(table);
  // A line's last key takes no padding and has no width, so one width means two keys a line.
  const std::size_t perLine = widths.size() + 1;
  std::string lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t column = i % perLine;
    if (column == 0) lines += std::string(indent, ' ');
    const char* value = rows[i]->defaultValue != nullptr ? rows[i]->defaultValue : "";
    std::string entry = std::string(rows[i]->key.name) + "=" + value;
    const bool last = column + 1 == perLine || i + 1 == rows.size();
    lines += last ? entry + "\n" : Padded(entry, widths.begin()[column]);
  }
  return lines;
}

std::string KeySectionLines(std::span<const OptionRow> table, const HelpLayout& layout) {
  const std::vector<const OptionRow*> rows = KeyRows(table);
  std::vector<std::string_view> sections;
  for (const OptionRow* row : rows) {
    // Sections are compared by their text and kept in the order of their first key. A row with a
    // key name needs a section too, as a null one cannot become a string_view.
    if (std::find(sections.begin(), sections.end(), row->key.section) == sections.end()) {
      sections.push_back(row->key.section);
    }
  }
  std::string lines;
  for (std::string_view section : sections) {
    lines +=
        std::string(layout.indent, ' ') + Padded("[" + std::string(section) + "]", layout.column);
    const char* separator = "";
    for (const OptionRow* row : rows) {
      if (row->key.section != section) continue;
      lines += separator + std::string(row->key.name);
      const std::size_t chars = row->key.chars;
      if (chars == 1) lines += " (one character)";
      if (chars > 1) lines += " (" + std::to_string(chars) + " characters)";
      separator = ", ";
    }
    lines += "\n";
  }
  return lines;
}

}  // namespace options
