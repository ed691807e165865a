#include "userxfer/user_settings.h"

#include <cstring>
#include <string_view>

#include "settings/ini_settings.h"
#include "settings/text_tools.h"
#include "userxfer/field_text.h"

namespace {

const char kSettingsFile[] = "SYSMIG.INI";

template <std::size_t N>
void ReadKey(const char* section, const char* key, char (&dest)[N], std::size_t size) {
  std::string defaultValue(dest);
  GetIniSetting(section, key, defaultValue.c_str(), dest, static_cast<int16_t>(size),
                kSettingsFile);
}

// Copies at most most characters of value into dest and terminates it.
void SetText(char* dest, std::string_view value, std::size_t most) {
  texttools::CopyBounded(dest, value, most + 1);
}

using texttools::EqualNoCase;
using texttools::StartsWithNoCase;

// Returns true for an argument that asks for the usage text as the DOS
// programs of the family answer it.
bool IsUsageRequest(std::string_view arg) {
  for (const char* request : {"/?", "-?", "/H", "-H", "/HELP", "-HELP", "?", "HELP"}) {
    if (EqualNoCase(arg, request)) return true;
  }
  return false;
}

// Returns true for the long options ReadRunOptions knows.
bool IsLongOption(std::string_view arg) {
  for (const char* option : {"--help", "--version", "--dry-run", "--quiet"}) {
    if (EqualNoCase(arg, option)) return true;
  }
  return false;
}

// Returns true when text is a decimal number as a whole: blanks, an
// optional sign, then digits only.
bool IsDecimalText(std::string_view text) {
  return texttools::IsWholeDecimal(text, texttools::LeadingBlanks::kAllWhiteSpace);
}

// The note of a number switch value that is not read as written, or "".
// Only the first `counted` characters of the value count (0: all).
std::string NumberNote(std::string_view arg, std::string_view value, std::size_t counted) {
  const std::string_view used = counted != 0 ? value.substr(0, counted) : value;
  const std::string readAs = std::to_string(ReadLeadingDecimal(used));
  const std::string quoted = "'" + std::string(arg) + "'";
  if (!IsDecimalText(used))
    return "userxfer: " + quoted + ": the value is not a number, read as " + readAs;
  if (used.size() < value.size()) {
    return "userxfer: " + quoted + ": only the first " + std::to_string(counted) +
           " characters count, read as " + readAs;
  }
  return "";
}

}  // namespace

std::vector<std::string> SettingsFileNotes() {
  const std::string text = SettingsSearchText(kSettingsFile);
  if (text.empty()) return {};
  return {"userxfer: " + text};
}

std::string SettingsFilePath() { return FoundSettingsFile(kSettingsFile); }

RunOptions ReadRunOptions(int argc, char** argv) {
  RunOptions options;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg(argv[a]);
    RunRequest request = RunRequest::kConvert;
    if (EqualNoCase(arg, "--help")) {
      request = RunRequest::kHelp;
    } else if (EqualNoCase(arg, "--version")) {
      request = RunRequest::kVersion;
    } else if (IsUsageRequest(arg)) {
      request = RunRequest::kUsage;
    } else if (EqualNoCase(arg, "--dry-run")) {
      options.dryRun = true;
    } else if (EqualNoCase(arg, "--quiet")) {
      options.quiet = true;
    }
    if (options.request == RunRequest::kConvert) options.request = request;
  }
  return options;
}

UserConversionSettings ReadUserSettings() {
  UserConversionSettings settings;
  ReadKey("ACCTKEEP", "MainVBBSDir", settings.MainVBBSDir, 64);
  // One character only from the file: "12" selects Extra1.
  ReadKey("ACCTKEEP", "ExpiresExtraVar", settings.ExpiresExtraVar, 2);
  ReadKey("ACCTKEEP", "DateFormat", settings.DateFormat, 13);
  ReadKey("USERXFER", "PCBuser", settings.PCBuser, 64);
  ReadKey("USERXFER", "Report", settings.Report, 64);
  return settings;
}

std::vector<std::string> ApplyUserSwitches(UserConversionSettings* settings, int argc,
                                           char** argv) {
  enum Target { kPcbUser, kExtraVar, kDateFormat, kMainDir, kReport, kNoExp, kExpired, kHighest };
  struct Switch {
    const char* name;
    Target target;
  };
  static const Switch kSwitches[] = {
      {"PU=", kPcbUser},    {"PU:", kPcbUser},    {"VE=", kExtraVar}, {"VE:", kExtraVar},
      {"VF=", kDateFormat}, {"VF:", kDateFormat}, {"VM=", kMainDir},  {"VM:", kMainDir},
      {"Rpt=", kReport},    {"Rpt:", kReport},    {"NOEXP", kNoExp},  {"PE=", kExpired},
      {"PE:", kExpired},    {"HC=", kHighest},    {"HC:", kHighest},
  };
  std::vector<std::string> notes;
  for (int a = 1; a < argc; ++a) {
    const std::string_view whole(argv[a]);
    if (whole.empty() || IsUsageRequest(whole) || IsLongOption(whole)) continue;
    if (whole[0] != '-' && whole[0] != '/') {
      notes.push_back("userxfer: '" + std::string(whole) +
                      "' ignored: switches begin with / or - (see userxfer --help)");
      continue;
    }
    std::string_view arg = whole.substr(1);
    bool matched = false;
    for (const Switch& s : kSwitches) {
      if (!StartsWithNoCase(arg, s.name)) continue;
      matched = true;
      std::string_view value = arg.substr(std::strlen(s.name));
      std::string note;
      switch (s.target) {
        case kPcbUser: SetText(settings->PCBuser, value, 63); break;
        case kExtraVar:
          SetText(settings->ExpiresExtraVar, value, 2);
          note = NumberNote(whole, value, 2);
          break;
        case kDateFormat: SetText(settings->DateFormat, value, 12); break;
        case kMainDir: SetText(settings->MainVBBSDir, value, 63); break;
        case kReport: SetText(settings->Report, value, 63); break;
        case kNoExp: SetText(settings->ExpiresExtraVar, "0", 2); break;
        case kExpired:
          settings->ExpiredSecurityLevel = static_cast<int>(ReadLeadingDecimal(value.substr(0, 3)));
          note = NumberNote(whole, value, 3);
          break;
        case kHighest:
          settings->HighestConference = ReadLeadingDecimal(value);
          note = NumberNote(whole, value, 0);
          break;
      }
      if (!note.empty()) notes.push_back(note);
      break;
    }
    if (!matched) {
      notes.push_back("userxfer: '" + std::string(whole) +
                      "' ignored: no switch of that name (see userxfer --help)");
    }
  }
  return notes;
}

void NormaliseDateFormat(UserConversionSettings* settings) {
  if (StartsWithNoCase(settings->DateFormat, "VBBS")) SetText(settings->DateFormat, "YYMMDD", 12);
}

std::string InfFilePath(const UserConversionSettings& settings) {
  return std::string(settings.PCBuser) + ".INF";
}

int ExtraNumberOf(const UserConversionSettings& settings) {
  return static_cast<int>(ReadLeadingDecimal(settings.ExpiresExtraVar));
}
