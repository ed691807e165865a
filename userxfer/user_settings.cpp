#include "userxfer/user_settings.h"

#include <cstring>
#include <string_view>

#include "settings/helpers.h"
#include "settings/ini_settings.h"
#include "userxfer/field_text.h"

namespace {

const char kSettingsFile[] = "SYSMIG.INI";

template <std::size_t N>
void ReadKey(const char* section, const char* key, char (&dest)[N], std::size_t size) {
  std::string defaultValue(dest);
  GetIniSetting(section, key, defaultValue.c_str(), dest, static_cast<int16_t>(size), kSettingsFile);
}

template <std::size_t N>
void SetText(char (&dest)[N], std::string_view value, std::size_t most) {
  std::size_t n = value.size() < most ? value.size() : most;
  std::memcpy(dest, value.data(), n);
  dest[n] = '\0';
}

// Returns true when arg begins with name, compared without regard to case.
bool StartsWithNoCase(std::string_view arg, std::string_view name) {
  if (arg.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(arg[i]) != UpperAscii(name[i])) return false;
  }
  return true;
}

}  // namespace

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

void ApplyUserSwitches(UserConversionSettings* settings, int argc, char** argv) {
  enum Target { kPcbUser, kExtraVar, kDateFormat, kMainDir, kReport, kNoExp, kExpired, kHighest };
  struct Switch {
    const char* name;
    Target target;
  };
  static const Switch kSwitches[] = {
      {"PU=", kPcbUser},   {"PU:", kPcbUser},   {"VE=", kExtraVar}, {"VE:", kExtraVar},
      {"VF=", kDateFormat}, {"VF:", kDateFormat}, {"VM=", kMainDir}, {"VM:", kMainDir},
      {"Rpt=", kReport},   {"Rpt:", kReport},   {"NOEXP", kNoExp},  {"PE=", kExpired},
      {"PE:", kExpired},   {"HC=", kHighest},   {"HC:", kHighest},
  };
  for (int a = 1; a < argc; ++a) {
    std::string_view arg(argv[a]);
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    arg.remove_prefix(1);
    for (const Switch& s : kSwitches) {
      if (!StartsWithNoCase(arg, s.name)) continue;
      std::string_view value = arg.substr(std::strlen(s.name));
      switch (s.target) {
        case kPcbUser: SetText(settings->PCBuser, value, 63); break;
        case kExtraVar: SetText(settings->ExpiresExtraVar, value, 2); break;
        case kDateFormat: SetText(settings->DateFormat, value, 12); break;
        case kMainDir: SetText(settings->MainVBBSDir, value, 63); break;
        case kReport: SetText(settings->Report, value, 63); break;
        case kNoExp: SetText(settings->ExpiresExtraVar, "0", 2); break;
        case kExpired:
          settings->ExpiredSecurityLevel = static_cast<int>(ReadLeadingDecimal(value.substr(0, 3)));
          break;
        case kHighest: settings->HighestConference = ReadLeadingDecimal(value); break;
      }
      break;
    }
  }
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
