// The clock seam: the host's clocks, the simulated clock of the tests, and
// the clock functions of system.h on top of whichever is in use.
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/system.h"

namespace platform {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr double kTicksPerSecond = 18.2065;

// Returns the microseconds of the host clock id.
int64_t HostMicroseconds(clockid_t id) {
  struct timespec now;
  clock_gettime(id, &now);
  return static_cast<int64_t>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / 1000;
}

int64_t HostWallMicroseconds() { return HostMicroseconds(CLOCK_REALTIME); }

int64_t HostMonotonicMicroseconds() { return HostMicroseconds(CLOCK_MONOTONIC); }

void HostSleepMilliseconds(int milliseconds) {
  struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

constexpr Clock kHostClock = {HostWallMicroseconds, HostMonotonicMicroseconds,
                              HostSleepMilliseconds};

// Monotonic count of the clock in use at program start, BiosTicks' origin.
std::atomic<int64_t> tickOrigin{0};

// The simulated clock's time: its monotonic count, and the wall time at
// monotonic 0. Atomic, so a test's helper thread may read it meanwhile.
std::atomic<int64_t> simulatedMonotonic{0};
std::atomic<int64_t> simulatedWallBase{0};
std::atomic<int64_t> simulatedStart{0};  // monotonic count at the last start
std::mutex listenerMutex;
std::function<void(int64_t)> simulatedListener;

int64_t SimulatedWallMicroseconds() { return simulatedWallBase + simulatedMonotonic; }

int64_t SimulatedMonotonicMicroseconds() { return simulatedMonotonic; }

void SimulatedSleepMilliseconds(int milliseconds) {
  AdvanceSimulatedClock(milliseconds);
  std::function<void(int64_t)> listener;
  {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = simulatedListener;
  }
  if (listener) listener(SimulatedMilliseconds());
}

constexpr Clock kSimulatedClock = {SimulatedWallMicroseconds, SimulatedMonotonicMicroseconds,
                                   SimulatedSleepMilliseconds};

std::atomic<const Clock*> clockInUse{nullptr};

// Starts the simulated clock at wallMicros, its count going on from current
// at the next start of a BIOS tick, so that a pause of a given length moves
// BiosTicks by the same count in every run.
void StartSimulatedClock(int64_t wallMicros, const Clock& current) {
  int64_t monotonic = current.monotonicMicroseconds();
  int64_t sinceOrigin = monotonic - tickOrigin;
  if (sinceOrigin >= 0) {
    double tick = std::ceil(static_cast<double>(sinceOrigin) / kMicrosPerSecond * kTicksPerSecond);
    double start = std::ceil(tick / kTicksPerSecond * kMicrosPerSecond);
    monotonic = tickOrigin + static_cast<int64_t>(start);
  }
  simulatedMonotonic = monotonic;
  simulatedStart = monotonic;
  simulatedWallBase = wallMicros - monotonic;
  clockInUse = &kSimulatedClock;
}

// Returns the clock in use; the first call chooses it from SYSMIG_TEST_CLOCK.
const Clock& CurrentClock() {
  const Clock* clock = clockInUse;
  if (clock != nullptr) return *clock;
  static std::once_flag chosen;
  std::call_once(chosen, [] {
    tickOrigin = kHostClock.monotonicMicroseconds();
    const char* setting = std::getenv("SYSMIG_TEST_CLOCK");
    // "simulated" starts at the host's time; "simulated@S" at S seconds
    // since 1970, so that runs at different times show the same dates.
    constexpr std::size_t kNameLength = sizeof "simulated" - 1;
    if (setting != nullptr && std::strncmp(setting, "simulated", kNameLength) == 0 &&
        (setting[kNameLength] == '\0' || setting[kNameLength] == '@')) {
      int64_t wallMicros = kHostClock.wallMicroseconds();
      if (setting[kNameLength] == '@') {
        wallMicros = std::strtoll(setting + kNameLength + 1, nullptr, 10) * kMicrosPerSecond;
      }
      StartSimulatedClock(wallMicros, kHostClock);
    } else {
      const Clock* none = nullptr;
      clockInUse.compare_exchange_strong(none, &kHostClock);
    }
  });
  return *clockInUse;
}

// Runs at load time so BiosTicks counts from program start.
const Clock& clockAtLoad = CurrentClock();

}  // namespace

const Clock& HostClock() { return kHostClock; }

const Clock& ClockInUse() { return CurrentClock(); }

const Clock& SetClockForTesting(const Clock& clock) {
  const Clock& previous = CurrentClock();
  clockInUse = &clock;
  return previous;
}

void UseSimulatedClock(int64_t wallSeconds) {
  StartSimulatedClock(wallSeconds * kMicrosPerSecond, CurrentClock());
}

int64_t SimulatedMilliseconds() { return (simulatedMonotonic - simulatedStart) / 1000; }

void AdvanceSimulatedClock(int64_t milliseconds) {
  if (milliseconds > 0) simulatedMonotonic += milliseconds * 1000;
}

void SetSimulatedClockListener(std::function<void(int64_t elapsedMilliseconds)> listener) {
  std::lock_guard<std::mutex> lock(listenerMutex);
  simulatedListener = std::move(listener);
}

LocalDateTime LocalNow() {
  time_t now = static_cast<time_t>(CurrentClock().wallMicroseconds() / kMicrosPerSecond);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     local.tm_wday};
}

int64_t NowSeconds() { return CurrentClock().wallMicroseconds() / kMicrosPerSecond; }

uint32_t BiosTicks() {
  (void)clockAtLoad;
  int64_t elapsed = CurrentClock().monotonicMicroseconds() - tickOrigin;
  // A clock put in place later may count from another origin: the count
  // wraps like the BIOS's own instead of leaving the range.
  double ticks = std::floor(static_cast<double>(elapsed) / kMicrosPerSecond * kTicksPerSecond);
  return static_cast<uint32_t>(static_cast<int64_t>(ticks));
}

void ReleaseTimeSlice() { CurrentClock().sleepMilliseconds(1); }

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  CurrentClock().sleepMilliseconds(milliseconds);
}

}  // namespace platform
