// Placeholder until the user converter lands.
#include "userxfer/userxfer_run.h"

int RunUserxfer(int, char**) { return 0; }
