/*
 * Turns SYSMIG.INI and the command line into the user converter's settings and run options. One
 * option table drives the file reader, the switch parser and the warnings, so a key or switch is
 * described in one place. Switches are applied to a settings object that already exists, so they
 * override the file when they are applied after ReadUserSettings; NormaliseDateFormat has to come
 * after both.
 */
#include "userxfer/user_settings.h"

#include <string_view>

#include "settings/ini_settings.h"
#include "settings/option_table.h"
#include "settings/text_tools.h"
#include "userxfer/field_text.h"
#include "userxfer/userxfer_options.h"

namespace userxfer {

namespace {

const char kSettingsFile[] = "SYSMIG.INI";

// Copies at most most characters of value into dest and terminates it.
void SetText(char* dest, std::string_view value, std::size_t most) {
  // CopyBounded takes the size of the destination with its terminator, hence the extra one: a
  // limit of 12 needs a 13-byte field.
  texttools::CopyBounded(dest, value, most + 1);
}

}  // namespace

std::vector<std::string> SettingsFileNotes() {
  const std::string text = SettingsSearchText(kSettingsFile);
  if (text.empty()) return {};
  return {"userxfer: " + text};
}

std::vector<std::string> SettingsWarningLines() {
  std::vector<std::string> lines;
  for (const std::string& warning :
       options::TableSettingsWarnings(userxfer::UserxferOptions(), kSettingsFile)) {
    lines.push_back("userxfer: " + warning);
  }
  return lines;
}

std::string SettingsFilePath() { return FoundSettingsFile(kSettingsFile); }

RunOptions ReadRunOptions(int argc, char** argv) {
  using options::RunAction;
  const options::RunRequests requests = options::ReadRunRequests(
      userxfer::UserxferOptions(), userxfer::UserxferSwitchPolicy(), argc, argv);
  RunOptions run;
  // Just the first deciding request counts here. Any other action leaves the default, a
  // conversion, and the flags below are collected independently of it.
  switch (requests.first) {
    case RunAction::kHelp: run.request = RunRequest::kHelp; break;
    case RunAction::kVersion: run.request = RunRequest::kVersion; break;
    case RunAction::kUsage: run.request = RunRequest::kUsage; break;
    default: break;
  }
  run.dryRun = requests.Has(RunAction::kDryRun);
  run.quiet = requests.Has(RunAction::kQuiet);
  run.undo = requests.Has(RunAction::kUndo);
  run.force = requests.Has(RunAction::kForce);
  run.noUndo = requests.Has(RunAction::kNoUndo);
  return run;
}

UserConversionSettings ReadUserSettings() {
  UserConversionSettings settings;
  options::ReadTableSettings(userxfer::UserxferOptions(), &settings, kSettingsFile);
  return settings;
}

std::vector<std::string> ApplyUserSwitches(UserConversionSettings* settings, int argc,
                                           char** argv) {
  return options::ApplySwitches(userxfer::UserxferOptions(), userxfer::UserxferSwitchPolicy(),
                                settings, argc, argv)
      .notes;
}

void NormaliseDateFormat(UserConversionSettings* settings) {
  // Only the beginning is compared, so "VbBsXX" is replaced as a whole, while "VBB" stays.
  if (texttools::StartsWithNoCase(settings->DateFormat, "VBBS"))
    SetText(settings->DateFormat, "YYMMDD", 12);
}

std::string InfFilePath(const UserConversionSettings& settings) {
  return std::string(settings.PCBuser) + ".INF";
}

int ExtraNumberOf(const UserConversionSettings& settings) {
  // Reading stops at the first character that is no digit, and a sign is accepted, so "-1" gives
  // -1 and callers must allow for negative numbers.
  return static_cast<int>(ReadLeadingDecimal(settings.ExpiresExtraVar));
}

}  // namespace userxfer
