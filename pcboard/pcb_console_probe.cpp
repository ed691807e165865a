// A small program for the console tests: sets up the text screen and ends
// through FatalExit("Fatal message"), so a test can watch it on a terminal.
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_startup.h"

int main() {
  InitVideo();
  FatalExit("Fatal message");
}
