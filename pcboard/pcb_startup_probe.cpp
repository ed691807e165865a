// A small program for the start-up tests: runs InitPcbEnvironment with the
// DOS path in PCBCORE_INIT_DAT (none when unset), raises SIGINT (which the
// break handlers take) and prints what the start-up set up.
#include <csignal>

#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/console.h"
#include "platform/system.h"

int main() {
  InitPcbEnvironment(platform::GetEnv("PCBCORE_INIT_DAT"));
  std::raise(SIGINT);
  const PcbConfig& config = PcbState().config;
  platform::ConsolePrintf("version=[%s] dat=[%s] node=[%s]\n", config.Version,
                          PcbState().pcboardDatPath.c_str(), PcbState().nodeDirectory);
  platform::ConsolePrintf("comspec=[%s] port=[%s] irq=%d base=%X baud=%d nmt=%d break=%d\n",
                          PcbState().comspecPath, config.ComPortName, config.ComIrq,
                          config.ComBaseAddress, static_cast<int>(config.ComBaudRate),
                          PcbState().noMultitaskerProbe ? 1 : 0, GetBreakState());
  platform::ConsoleFlush();
  return 0;
}
