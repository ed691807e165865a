// AREAXFER's settings and switches.
#include "areaxfer/converter_switches.h"

#include <string>

#include "areaxfer/areaxfer_options.h"
#include "platform/console.h"
#include "settings/option_table.h"
#include "settings/text_tools.h"

namespace areaxfer {

// Runs before ApplyConverterSwitches, since it fills the same fields and would overwrite what a
// switch had set. DeriveConverterValues comes last. Both passes work from the one option table.
void ReadConverterSettings(ConverterSettings& settings) {
  options::ReadTableSettings(areaxfer::AreaxferOptions(), &settings, kConverterSettingsFile);
}

std::vector<std::string> ConverterSettingsWarnings() {
  return options::TableSettingsWarnings(areaxfer::AreaxferOptions(), kConverterSettingsFile);
}

bool ApplyConverterSwitches(ConverterSettings& settings, int argc, const char* const* argv) {
  const options::SwitchPass pass = options::ApplySwitches(
      areaxfer::AreaxferOptions(), areaxfer::AreaxferSwitchPolicy(), &settings, argc, argv);
  // The notes are printed even when the usage box is asked for. Passing them through "%s" keeps a
  // percent sign in an argument from being read as a format.
  for (const std::string& note : pass.notes) platform::ErrorLine("%s", note.c_str());
  return pass.usage;
}

// The first refusal found is the one kept, in the order --map, --write-map, --answer, then the
// clash of the two maps. The other fields are filled in even so, so a caller must look at refused
// before acting on them.
RunOptions ReadLongOptions(int argc, const char* const* argv) {
  using options::RunAction;
  const options::RunRequests requests = options::ReadRunRequests(
      areaxfer::AreaxferOptions(), areaxfer::AreaxferSwitchPolicy(), argc, argv);
  RunOptions run;
  run.help = requests.Has(RunAction::kHelp);
  run.version = requests.Has(RunAction::kVersion);
  run.quiet = requests.Has(RunAction::kQuiet);
  run.dryRun = requests.Has(RunAction::kDryRun);
  // Why a value cannot be used, or "".
  const auto fileValue = [&](RunAction action, const char* name, std::string* file) {
    const options::RunValue* value = requests.Value(action);
    if (value == nullptr) return std::string();
    // An absent option and a usable one both return "", so an empty file string is what marks the
    // option as not given.
    if (value->missing || value->text.empty()) return std::string(name) + " needs a file name";
    *file = value->text;
    return std::string();
  };
  std::string refused = fileValue(RunAction::kMap, "--map", &run.mapFile);
  if (refused.empty()) refused = fileValue(RunAction::kWriteMap, "--write-map", &run.writeMapFile);
  if (const options::RunValue* answer = requests.Value(RunAction::kAnswer);
      refused.empty() && answer != nullptr) {
    // Text that is not exactly one character becomes 0 and matches no letter: "o" is taken as O,
    // while "OA" is refused.
    const char letter = answer->text.size() == 1 ? texttools::UpperAscii(answer->text[0]) : 0;
    if (letter == 'O' || letter == 'A' || letter == 'S') {
      run.answer = letter;
    } else {
      refused = "--answer takes O (overwrite), A (append) or S (skip), as in --answer=A";
    }
  }
  if (refused.empty() && !run.mapFile.empty() && !run.writeMapFile.empty()) {
    refused = "--map and --write-map cannot be used together: --write-map writes a map only";
  }
  // A --log without a name only adds a note, so the run can go on without a log.
  if (const options::RunValue* log = requests.Value(RunAction::kLog); log != nullptr) {
    if (log->missing || log->text.empty()) {
      run.notes.push_back("--log was ignored: it takes a FILE after it");
    } else {
      run.log = log->text;
    }
  }
  run.refused = refused;
  run.undo = requests.Has(RunAction::kUndo);
  run.force = requests.Has(RunAction::kForce);
  run.noUndo = requests.Has(RunAction::kNoUndo);
  return run;
}

int16_t ReadSettingNumber(const char* text) {
  // The range saturates the number before the cast, which therefore cannot wrap: "70000" gives
  // 32767, not 4464.
  return static_cast<int16_t>(texttools::ReadDecimal(text, texttools::kInt16Range));
}

bool FiltersByName(const ConverterSettings& settings) {
  return settings.DirFilter[0] != '\0' && !texttools::StartsWithNoCase(settings.DirFilter, "ALL");
}

// Not the opposite of SettingIsNo: an empty value or another letter is neither yes nor no.
bool SettingIsYes(const char* value) { return value[0] == 'Y' || value[0] == 'y'; }

bool SettingIsNo(const char* value) { return value[0] == 'N' || value[0] == 'n'; }

void DeriveConverterValues(ConverterSettings& settings) {
  // Only an explicit N turns these two flags off; an empty value leaves them true.
  settings.askFlag = !SettingIsNo(settings.AskBeforeOverwrite);
  settings.skipCdFlag = !SettingIsNo(settings.SkipCDs);
  settings.limit = ReadSettingNumber(settings.Limit);
  // DirSortOrder has room for one character, so the result is 0 to 9.
  settings.sortValue = static_cast<uint8_t>(ReadSettingNumber(settings.DirSortOrder) & 0xFF);
  // Here an explicit Y is needed. A result of 0 does not show that updating is off, as "0" is also
  // FileConfNo's default.
  settings.conferenceNumber =
      SettingIsYes(settings.UpdatePCBDir) ? ReadSettingNumber(settings.FileConfNo) : 0;
}

}  // namespace areaxfer
