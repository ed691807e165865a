// --dry-run: the plan of a conversion, with nothing written and nothing asked.
#pragma once

#include "userxfer/run_state.h"

namespace userxfer {

// Reads the VBBS installation and the users as the real run would, with the
// settings and options already in run, and prints the plan on the standard
// output: the output files and whether they exist, the number of users, the
// expiration dates with their warnings and the table of security levels.
// Writes no file and asks no question. Returns the exit code the real run
// would end with, as far as it can be known without writing (the overwrite
// question counted as answered Y). The VBBS library's failures end the
// program as in the real run.
int DryRun(UserxferRun& run);

}  // namespace userxfer
