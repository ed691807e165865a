// AREAXFER's --help and --version texts.
#pragma once

#include <string>

namespace areaxfer {

// Returns the usage text: every switch, the long options, the settings file
// with its section and keys, the drive mapping, the keys at the questions and
// the exit codes.
std::string HelpText();

// Writes the usage text (HelpText) to the standard output.
void ShowHelpText();

// Writes the program's name and version to the standard output.
void ShowVersionText();

}  // namespace areaxfer
