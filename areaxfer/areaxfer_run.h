// The file-area converter's run from start to exit.
#pragma once

// Runs AREAXFER with its command-line arguments. Returns the exit code of a
// complete run (0); every other end leaves the program from here with its
// own exit code (the VBBS data and PCBoard libraries end it themselves on
// their fatal errors).
int RunAreaxfer(int argc, char** argv);
