// AREAXFER's settings: the keys of section [AREAXFER], the command-line
// switches over them, and the values derived once from both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "areaxfer/converter_settings.h"
#include "areaxfer/run_counts.h"

namespace areaxfer {

// Reads the eleven keys of section "AREAXFER" of "SYSMIG.INI" (each with its
// default and falling back to "COMMON") and empties DirFilter and
// DriveFilter, as the table of options says.
void ReadConverterSettings(ConverterSettings& settings);

// The settings file of both converters.
inline constexpr char kConverterSettingsFile[] = "SYSMIG.INI";

// Returns the warnings about lines of the settings file that the reader
// takes otherwise than they look (see SettingsWarnings), in line order.
std::vector<std::string> ConverterSettingsWarnings();

// Applies the arguments argv[1..argc-1] in order. Returns true as soon as
// an argument asks for the usage box (later arguments are not applied),
// false when all were applied. Unknown switches and other arguments are
// ignored, each with a line on the error output saying why (the long
// options excepted); so is a number switch whose value is not a number.
bool ApplyConverterSwitches(ConverterSettings& settings, int argc, const char* const* argv);

// Returns the long options among argv[1..argc-1]; refused says why they
// cannot be used as given (a file option without its name, an --answer
// other than O, A or S, --map with --write-map).
RunOptions ReadLongOptions(int argc, const char* const* argv);

// Returns the decimal number in text: leading blanks and tabs skipped, an
// optional sign, digits up to the first non-digit (0 when none), saturated
// at the 16-bit limits.
int16_t ReadSettingNumber(const char* text);

// Works out askFlag, skipCdFlag, limit, sortValue and (only when the
// conference is to be updated, else 0) conferenceNumber.
void DeriveConverterValues(ConverterSettings& settings);

// Returns true when DirFilter chooses databases by name: it is set and is
// not "ALL" (its first three characters, in any case), which converts every
// one.
bool FiltersByName(const ConverterSettings& settings);

// Returns true when the one-letter setting begins with Y or y.
bool SettingIsYes(const char* value);

// Returns true when the one-letter setting begins with N or n.
bool SettingIsNo(const char* value);

}  // namespace areaxfer
