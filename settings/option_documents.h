// The walk of a table of options over the documents that describe it: the
// --help text, the manual page and the commented sample settings file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/option_table.h"

namespace options {

// Returns a line for each option that a document leaves out: a --help line
// beginning with each DOS switch and long name, and each key named in help
// with its [SECTION]; an entry of the manual page (the tag after a .TP) for
// each switch, long name and key; and each key set in the sample settings
// file at samplePath, in its section or in [COMMON], with the value the
// settings reader reads there the same as the one written on its line.
// Returns no line when every option is in all three.
std::vector<std::string> UndocumentedOptions(std::span<const OptionRow> table,
                                             std::string_view help, std::string_view manPage,
                                             const char* samplePath);

// Returns a line for each line of a settings file's text that the settings
// reader does not take as written: one that is not empty, a comment (*, #
// or REM; never the first line, which the reader does not take for one), a
// [SECTION] header or a Key=value line.
std::vector<std::string> SettingsLinesNotUnderstood(std::string_view text);

}  // namespace options
