// The user converter's run from start to exit.
#pragma once

// Runs USERXFER with its command-line arguments and ends the program with its
// exit code: 0 done, 6 aborted at the overwrite question, 9 USERS not written.
[[noreturn]] void RunUserxfer(int argc, char** argv);
