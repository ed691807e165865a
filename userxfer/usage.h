// The texts of --help and --version.
#pragma once

#include <string>

namespace userxfer {

// Returns the usage text: every switch and option, the settings file with
// its sections and keys, the drive mapping, the keys and the exit codes.
std::string UsageText();

// Returns the program's name and version, one line.
std::string VersionText();

}  // namespace userxfer
