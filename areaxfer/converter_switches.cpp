// AREAXFER's settings and switches.
#include "areaxfer/converter_switches.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "settings/helpers.h"
#include "settings/ini_settings.h"

namespace {

constexpr char kSection[] = "AREAXFER";
constexpr char kSettingsFile[] = "SYSMIG.INI";

// How a switch sets its field.
enum class Take {
  kFirstCharacter,  // the one character after the separator replaces the first
  kText,            // the text after the separator, at most `limit` characters
};

struct SwitchForm {
  const char* name;  // switch name without separator
  std::size_t offset;  // field in ConverterSettings
  Take take;
  std::size_t limit;  // characters kept for kText
};

#define FIELD(f) offsetof(ConverterSettings, f)

// In the order in which the switches are tested.
const SwitchForm kSwitches[] = {
    {"UD", FIELD(UseDIZ), Take::kFirstCharacter, 1},
    {"DIR", FIELD(DirFilter), Take::kText, 8},
    {"DRIVE", FIELD(DriveFilter), Take::kText, sizeof(ConverterSettings::DriveFilter) - 1},
    {"UP", FIELD(UpdatePCBDir), Take::kFirstCharacter, 1},
    {"AB", FIELD(AskBeforeOverwrite), Take::kFirstCharacter, 1},
    {"SC", FIELD(SkipCDs), Take::kFirstCharacter, 1},
    {"TEMP", FIELD(TEMP), Take::kText, 63},
    {"FL", FIELD(Limit), Take::kText, 5},
    {"DS", FIELD(DirSortOrder), Take::kText, 1},
    {"VM", FIELD(MainVBBSDir), Take::kText, 63},
    {"DL", FIELD(DirListPath), Take::kText, 63},
    {"PD", FIELD(PCBDAT), Take::kText, 63},
    {"FC", FIELD(FileConfNo), Take::kText, 5},
};

struct SettingKey {
  const char* key;
  const char* defaultValue;
  std::size_t offset;
  std::size_t size;
};

#define KEY(f, d) {#f, d, FIELD(f), sizeof(ConverterSettings::f)}

// In the order in which they are read.
const SettingKey kKeys[] = {
    KEY(MainVBBSDir, "\\VBBS"),
    KEY(UseDIZ, "Y"),
    KEY(TEMP, "\\TEMP"),
    KEY(Limit, "32767"),
    KEY(FileConfNo, "0"),
    KEY(PCBDAT, "\\PCB\\PCBOARD.DAT"),
    KEY(UpdatePCBDir, "Y"),
    KEY(DirSortOrder, "1"),
    KEY(DirListPath, "\\PCB\\GEN"),
    KEY(AskBeforeOverwrite, "Y"),
    KEY(SkipCDs, "Y"),
};

#undef KEY
#undef FIELD

char* Field(ConverterSettings& settings, std::size_t offset) {
  return reinterpret_cast<char*>(&settings) + offset;
}

// True when text begins with name followed by separator, case-blind.
bool MatchesForm(const char* text, const char* name, char separator) {
  std::size_t n = std::strlen(name);
  for (std::size_t i = 0; i < n; ++i) {
    if (UpperAscii(text[i]) != name[i]) return false;  // also stops at the end of text
  }
  return text[n] == separator;
}

// Applies one switch (the text after '-' or '/'); unknown ones are ignored.
void ApplySwitch(ConverterSettings& settings, const char* text) {
  for (const SwitchForm& form : kSwitches) {
    for (char separator : {'=', ':'}) {
      if (!MatchesForm(text, form.name, separator)) continue;
      const char* value = text + std::strlen(form.name) + 1;
      char* field = Field(settings, form.offset);
      if (form.take == Take::kFirstCharacter) {
        field[0] = value[0];
      } else {
        std::size_t n = 0;
        while (n < form.limit && value[n] != '\0') {
          field[n] = value[n];
          ++n;
        }
        field[n] = '\0';
      }
      return;
    }
  }
}

bool AsksForUsage(char c) { return c == 'H' || c == 'h' || c == '?'; }

}  // namespace

void ReadConverterSettings(ConverterSettings& settings) {
  for (const SettingKey& key : kKeys) {
    GetIniSetting(kSection, key.key, key.defaultValue, Field(settings, key.offset),
                  static_cast<int16_t>(key.size), kSettingsFile);
  }
  settings.DirFilter[0] = '\0';
  settings.DriveFilter[0] = '\0';
}

bool ApplyConverterSwitches(ConverterSettings& settings, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (arg[0] == '-' || arg[0] == '/') {
      if (AsksForUsage(arg[1])) return true;
      ApplySwitch(settings, arg + 1);
    } else if (AsksForUsage(arg[0])) {
      return true;
    }
  }
  return false;
}

int16_t ReadSettingNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int32_t value = 0;
  const int32_t limit = negative ? 32768 : 32767;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > limit) value = limit;  // saturate instead of wrapping
  }
  return static_cast<int16_t>(negative ? -value : value);
}

bool SettingIsYes(const char* value) { return value[0] == 'Y' || value[0] == 'y'; }

bool SettingIsNo(const char* value) { return value[0] == 'N' || value[0] == 'n'; }

void DeriveConverterValues(ConverterSettings& settings) {
  settings.askFlag = !SettingIsNo(settings.AskBeforeOverwrite);
  settings.skipCdFlag = !SettingIsNo(settings.SkipCDs);
  settings.limit = ReadSettingNumber(settings.Limit);
  settings.sortValue = static_cast<uint8_t>(ReadSettingNumber(settings.DirSortOrder) & 0xFF);
  settings.conferenceNumber =
      SettingIsYes(settings.UpdatePCBDir) ? ReadSettingNumber(settings.FileConfNo) : 0;
}
