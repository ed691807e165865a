// USERXFER's options: the one table that its switch reader, its settings
// lookup and its --help read, and the rules of its switch reader.
#pragma once

#include <span>

#include "settings/option_table.h"

namespace userxfer {

// Returns the table of USERXFER's options: the switches in the order of
// --help, then the long options.
std::span<const options::OptionRow> UserxferOptions();

// Returns the rules of USERXFER's switch reader: /?, -?, /H, -H, /HELP,
// -HELP, ? and HELP (any case) ask for the usage text, long options are
// case-blind, empty arguments are passed over, and a number switch is told
// when the characters that count are not a number or the value is longer.
const options::SwitchPolicy& UserxferSwitchPolicy();

}  // namespace userxfer
