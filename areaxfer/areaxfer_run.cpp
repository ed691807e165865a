// Placeholder until the start-up lands.
#include "areaxfer/areaxfer_run.h"

int RunAreaxfer(int, char**) { return 0; }
