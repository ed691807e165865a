// A small program for the PCBOARD.DAT tests: loads the host file named by
// its argument and prints "loaded " and its version; a file that cannot be
// used ends the program as the library does (FatalExit).
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_state.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  PcbState().pcboardDatPath = argv[1];
  LoadPcboardDat();
  platform::ConsolePrintf("loaded %s\n", PcbState().config.Version);
  platform::ConsoleFlush();
  return 0;
}
