// AREAXFER's --help and --version texts.
#pragma once

// Writes the usage text to the standard output: every switch, the long
// options, the settings file with its section and keys, the drive mapping,
// the keys at the questions and the exit codes.
void ShowHelpText();

// Writes the program's name and version to the standard output.
void ShowVersionText();
