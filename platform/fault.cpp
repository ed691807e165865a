// Fault injection at the file seam, for tests.
#include "platform/fault.h"

#include <stdlib.h>

#include <cstring>

namespace platform {
namespace {

// Must equal the number of FaultKind enumerators, since a kind cast to int indexes both faults and
// the names table, which follows the enum's order.
constexpr int kKinds = 5;

struct Fault {
  bool armed = false;
  int nth = 0;
  int code = 0;
  bool sticky = false;
  int calls = 0;
};

Fault faults[kKinds];
bool environmentRead = false;

// Reads SYSMIG_FAULT="kind:nth:code[:sticky]" once.
void ReadEnvironment() {
  // Set before parsing, so a missing or malformed setting is not looked up again on later calls.
  environmentRead = true;
  const char* setting = getenv("SYSMIG_FAULT");
  if (setting == nullptr) return;
  static const char* const names[kKinds] = {"open", "create", "read", "write", "seek"};
  for (int kind = 0; kind < kKinds; ++kind) {
    std::size_t length = strlen(names[kind]);
    if (strncmp(setting, names[kind], length) != 0 || setting[length] != ':') continue;
    char* end = nullptr;
    long nth = strtol(setting + length + 1, &end, 10);
    if (*end != ':') return;
    long code = strtol(end + 1, &end, 10);
    bool sticky = *end == ':' && strncmp(end + 1, "sticky", 6) == 0;
    InjectFault(static_cast<FaultKind>(kind), static_cast<int>(nth), static_cast<int>(code),
                sticky);
  }
}

}  // namespace

void InjectFault(FaultKind kind, int nth, int dosErrorCode, bool sticky) {
  // Keeps a later TakeFault from reading the environment and replacing the fault armed here.
  environmentRead = true;
  Fault& fault = faults[static_cast<int>(kind)];
  fault = Fault{true, nth, dosErrorCode, sticky, 0};
}

void ClearFaults() {
  environmentRead = true;
  for (Fault& fault : faults) fault = Fault{};
}

int TakeFault(FaultKind kind) {
  if (!environmentRead) ReadEnvironment();
  Fault& fault = faults[static_cast<int>(kind)];
  if (!fault.armed) return 0;
  ++fault.calls;
  // With nth 3, calls 1 and 2 return 0 and call 3 returns the code; call 4 returns 0 again unless
  // sticky is set.
  if (fault.calls == fault.nth || (fault.sticky && fault.calls > fault.nth)) return fault.code;
  return 0;
}

}  // namespace platform
