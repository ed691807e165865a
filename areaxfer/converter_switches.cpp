// AREAXFER's settings and switches.
#include "areaxfer/converter_switches.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "areaxfer/areaxfer_screens.h"
#include "platform/console.h"
#include "settings/ini_settings.h"
#include "settings/text_tools.h"

namespace {

constexpr char kSection[] = "AREAXFER";
constexpr const char* kSettingsFile = kConverterSettingsFile;

// How a switch sets its field.
enum class Take {
  kFirstCharacter,  // the one character after the separator replaces the first
  kText,            // the text after the separator, at most `limit` characters
};

struct SwitchForm {
  const char* name;    // switch name without separator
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

#define KEY(f, d) \
  { #f, d, FIELD(f), sizeof(ConverterSettings::f) }

// In the order in which they are read.
const SettingKey kKeys[] = {
    KEY(MainVBBSDir, "\\VBBS"),   KEY(UseDIZ, "Y"),       KEY(TEMP, "\\TEMP"),
    KEY(Limit, "32767"),          KEY(FileConfNo, "0"),   KEY(PCBDAT, "\\PCB\\PCBOARD.DAT"),
    KEY(UpdatePCBDir, "Y"),       KEY(DirSortOrder, "1"), KEY(DirListPath, "\\PCB\\GEN"),
    KEY(AskBeforeOverwrite, "Y"), KEY(SkipCDs, "Y"),
};

#undef KEY

char* Field(ConverterSettings& settings, std::size_t offset) {
  return reinterpret_cast<char*>(&settings) + offset;
}

// True when text begins with name followed by separator, case-blind.
bool MatchesForm(const char* text, const char* name, char separator) {
  return texttools::StartsWithNoCase(text, name) && text[std::strlen(name)] == separator;
}

// The switches whose value is a number.
bool TakesNumber(const SwitchForm& form) {
  return form.offset == FIELD(Limit) || form.offset == FIELD(DirSortOrder) ||
         form.offset == FIELD(FileConfNo);
}

// Returns an argument for a message line: control characters as '?', cut
// to 40 characters ("..." after a longer one).
std::string Shown(const char* arg) {
  constexpr std::size_t kShownLength = 40;
  char shown[kShownLength + 1];
  ScreenText(arg, shown, sizeof shown);
  const std::size_t length = std::strlen(shown);
  return arg[length] == '\0' ? std::string(shown) : std::string(shown) + "...";
}

// Applies one switch (the text after '-' or '/'). Returns false when no
// switch form matches; the switch is then ignored.
bool ApplySwitch(ConverterSettings& settings, const char* arg) {
  const char* text = arg + 1;
  for (const SwitchForm& form : kSwitches) {
    for (char separator : {'=', ':'}) {
      if (!MatchesForm(text, form.name, separator)) continue;
      const char* value = text + std::strlen(form.name) + 1;
      char* field = Field(settings, form.offset);
      if (form.take == Take::kFirstCharacter) {
        field[0] = value[0];
      } else {
        texttools::CopyBounded(field, value, form.limit + 1);
      }
      // A number as ReadSettingNumber reads one: blanks and tabs, an
      // optional sign, at least one digit.
      if (TakesNumber(form) && !texttools::IsWholeDecimal(value)) {
        platform::ErrorLine("%s: \"%s\" is not a number, so %d is used", Shown(arg).c_str(),
                            Shown(value).c_str(), ReadSettingNumber(field));
      }
      return true;
    }
  }
  return false;
}

// Tells why an argument was ignored: a switch name without its separator,
// an unknown switch, or no switch at all.
void ReportIgnored(const char* arg) {
  const std::string shown = Shown(arg);
  const bool isSwitch = arg[0] == '-' || arg[0] == '/';
  if (isSwitch && IsLongOption(arg)) return;
  if (isSwitch) {
    for (const SwitchForm& form : kSwitches) {
      if (MatchesForm(arg + 1, form.name, '\0')) {
        platform::ErrorLine(
            "\"%s\" was ignored: a switch takes its value after '=' or ':', as "
            "in %c%s=...",
            shown.c_str(), arg[0], form.name);
        return;
      }
    }
    platform::ErrorLine(
        "\"%s\" was ignored: no switch has that name (areaxfer --help lists "
        "them)",
        shown.c_str());
    return;
  }
  platform::ErrorLine("\"%s\" was ignored: not a switch (a switch begins with / or -)",
                      shown.c_str());
}

// A long option and the flag of RunOptions it sets.
struct LongOption {
  const char* name;
  bool RunOptions::*flag;
};

const LongOption kLongOptions[] = {
    {"--help", &RunOptions::help},
    {"--version", &RunOptions::version},
    {"--quiet", &RunOptions::quiet},
    {"--dry-run", &RunOptions::dryRun},
};

// Returns the long option spelled exactly arg, or nullptr.
const LongOption* FindLongOption(const char* arg) {
  for (const LongOption& option : kLongOptions) {
    if (std::strcmp(arg, option.name) == 0) return &option;
  }
  return nullptr;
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
      if (!ApplySwitch(settings, arg)) ReportIgnored(arg);
    } else if (AsksForUsage(arg[0])) {
      return true;
    } else {
      ReportIgnored(arg);
    }
  }
  return false;
}

bool IsLongOption(const char* arg) { return FindLongOption(arg) != nullptr; }

RunOptions ReadLongOptions(int argc, const char* const* argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (const LongOption* option = FindLongOption(argv[i])) options.*option->flag = true;
  }
  return options;
}

int16_t ReadSettingNumber(const char* text) {
  return static_cast<int16_t>(texttools::ReadDecimal(text, texttools::kInt16Range));
}

bool FiltersByName(const ConverterSettings& settings) {
  return settings.DirFilter[0] != '\0' && !texttools::StartsWithNoCase(settings.DirFilter, "ALL");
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

#undef FIELD
