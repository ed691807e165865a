// The settings reader over arbitrary settings texts: the keys the programs
// read, names taken from the text itself, the COMMON fallback, the search
// through INIT, and destination sizes down to one byte.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "settings/ini_settings.h"

namespace {

using fuzzsupport::Check;

fuzzsupport::ScratchDrive* drive = nullptr;

struct Lookup {
  std::string section;
  std::string key;
  int16_t size;
};

// The lookups the two programs make, and some odd ones.
const std::vector<Lookup>& FixedLookups() {
  static const std::vector<Lookup> lookups = {
      {"AREAXFER", "MainVBBSDir", 64},
      {"AREAXFER", "UseDIZ", 3},
      {"ACCTKEEP", "DateFormat", 13},
      {"USERXFER", "Report", 64},
      {"NOSUCH", "TEMP", 64},
      {"AREAXFER", "X", 1},
      {"", "A", 8},
      {"A", "", 8},
  };
  return lookups;
}

// Collects names that stand in the text: after '[' (a section) and before
// '=' (a key), printable characters only, so that the lookups find things.
void NamesFromText(const std::string& text, std::vector<std::string>* sections,
                   std::vector<std::string>* keys) {
  auto word = [&](std::size_t from, std::size_t to) {
    std::string name;
    for (std::size_t i = from; i < to && name.size() < 20; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c > 0x20 && c < 0x7F && c != '[' && c != ']' && c != '=') name += static_cast<char>(c);
    }
    return name;
  };
  for (std::size_t i = 0; i < text.size() && (sections->size() < 2 || keys->size() < 2); ++i) {
    if (text[i] == '[' && sections->size() < 2) {
      const std::size_t close = text.find(']', i);
      sections->push_back(word(i + 1, close == std::string::npos ? text.size() : close));
    } else if (text[i] == '=' && keys->size() < 2) {
      std::size_t start = text.rfind('\n', i);
      start = start == std::string::npos ? 0 : start + 1;
      keys->push_back(word(start, i));
    }
  }
}

// Looks one key up through the given file name and checks what came back.
int16_t CheckedLookup(const std::string& text, const Lookup& lookup, const char* fileName,
                      std::string* value) {
  static const char kDefault[] = "DEFAULT-VALUE";
  char dest[80];
  std::memset(dest, 0x55, sizeof dest);
  const int16_t result = GetIniSetting(lookup.section.c_str(), lookup.key.c_str(), kDefault, dest,
                                       lookup.size, fileName);
  Check(result == 0 || result == 1, "result is 0 or 1");
  const std::size_t size = static_cast<std::size_t>(lookup.size);
  for (std::size_t i = size; i < sizeof dest; ++i) {
    Check(dest[i] == 0x55, "nothing written past size");
  }
  const void* nul = std::memchr(dest, '\0', size);
  Check(nul != nullptr, "value terminated within size");
  *value = dest;
  if (result == 1) {
    Check(std::string(kDefault).substr(0, size - 1) == *value, "default kept when not found");
  } else {
    for (char c : *value) {
      Check(c > 0x20 && c < 0x7F, "value holds printable characters only");
    }
    Check(text.find(*value) != std::string::npos, "value comes from the text");
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  drive = new fuzzsupport::ScratchDrive('S');
  drive->Empty("ETC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::testing::WriteHostFile(drive->Host("ETC/SYSMIGFZ.INI"), text);

  std::vector<Lookup> lookups = FixedLookups();
  std::vector<std::string> sections;
  std::vector<std::string> keys;
  NamesFromText(text, &sections, &keys);
  sections.push_back("COMMON");
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      lookups.push_back({section, key, 64});
      lookups.push_back({section, key, static_cast<int16_t>(1 + size % 7)});
    }
  }

  const std::string direct = drive->Dos("ETC\\SYSMIGFZ.INI");
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    const Lookup& lookup = lookups[i];
    std::string byPath;
    const int16_t found = CheckedLookup(text, lookup, direct.c_str(), &byPath);
    if (i % 4 == size % 4) {
      // The same file found through INIT gives the same answer.
      platform::SetEnv("INIT", "S:\\NONE;;S:\\ETC");
      std::string byInit;
      const int16_t foundByInit = CheckedLookup(text, lookup, "SYSMIGFZ.INI", &byInit);
      platform::SetEnv("INIT", "");
      Check(found == foundByInit && byPath == byInit, "INIT search finds the same value");
    }
    // A key the section does not give is looked for in COMMON.
    if (found == 1) {
      std::string common;
      const int16_t inCommon =
          CheckedLookup(text, {"COMMON", lookup.key, lookup.size}, direct.c_str(), &common);
      Check(inCommon == 1, "COMMON is the fallback of every section");
    }
  }
  return 0;
}
