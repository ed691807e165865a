// AREAXFER's options: the one table that its switch reader, its settings
// lookup and its --help read, and the rules of its switch reader.
#pragma once

#include <span>

#include "settings/option_table.h"

namespace areaxfer {

// Returns the table of AREAXFER's options: the switches in the order of
// --help, the usage request, then the long options.
std::span<const options::OptionRow> AreaxferOptions();

// Returns the rules of AREAXFER's switch reader: a switch or argument
// beginning with H, h or ? asks for the usage box, long options are spelled
// exactly, numbers saturate at the 16-bit limits, and arguments are shown
// in its lines with control characters as '?' and cut to 40 characters.
const options::SwitchPolicy& AreaxferSwitchPolicy();

}  // namespace areaxfer
