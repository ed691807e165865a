// The file-area converter's run from start to exit.
#pragma once

// Runs AREAXFER with its command-line arguments. Returns the exit code of a
// complete run (0); the other exit codes end the program where they arise.
int RunAreaxfer(int argc, char** argv);
