// A small program for the clock tests: pauses ten seconds on the clock the
// environment chooses (SYSMIG_TEST_CLOCK), then prints the simulated time
// that passed ("paused N") and the local year ("year Y").
#include "platform/console.h"
#include "platform/system.h"

int main() {
  platform::SleepMilliseconds(10000);
  platform::ConsolePrintf("paused %lld\n",
                          static_cast<long long>(platform::SimulatedMilliseconds()));
  const platform::LocalDateTime now = platform::LocalNow();
  platform::ConsolePrintf("year %d\n", now.year);
  platform::ConsoleFlush();
  return 0;
}
