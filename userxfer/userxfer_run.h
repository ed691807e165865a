// The user converter's run from start to exit.
#pragma once

// Runs USERXFER with its command-line arguments. Returns the exit code.
int RunUserxfer(int argc, char** argv);
