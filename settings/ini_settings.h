// The settings file reader: one value of one key from "SYSMIG.INI"-style
// files of [sections] and Key=value lines, with the section "COMMON" as the
// fallback for every key. It never prints and never fails: anything missing
// or unreadable leaves the caller's default.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Copies the value of key from section (else from section "COMMON") of the
// settings file fileName into dest (size bytes, terminator included, always
// NUL-terminated; at most size - 1 characters). fileName is tried as given,
// then in each directory listed in the environment variable "INIT".
// Returns 0 when the value came from the file, 1 when dest holds defaultValue.
int16_t GetIniSetting(const char* section, const char* key, const char* defaultValue, char* dest,
                      int16_t size, const char* fileName);

// Returns "" when the settings file fileName is found where GetIniSetting
// looks for it (as given, then in each INIT directory) and opens, else one
// line of text (without a line end) naming every path where it was looked
// for, for the programs to show on the error output.
std::string SettingsSearchText(const char* fileName);

// One key a program reads: its section and its name.
struct SettingsLookup {
  const char* section;
  const char* key;
};

// Returns a warning line (without a line end) for each line of the settings
// file fileName (found as GetIniSetting finds it) that the reader takes
// otherwise than it looks, for the keys of lookups: a key found inside a
// longer word, a key on a line beginning with ';', a value cut at a blank,
// and a second header of a section read (the program's or COMMON). Each
// names the file, the line, what is found and what to write instead. Returns
// none when the file is not found; the values GetIniSetting reads are
// the same whatever this finds.
std::vector<std::string> SettingsWarnings(const char* fileName,
                                          std::span<const SettingsLookup> lookups);

// Returns the path of the settings file fileName that GetIniSetting reads
// (as given, or in an INIT directory), or "" when none is found.
std::string FoundSettingsFile(const char* fileName);
