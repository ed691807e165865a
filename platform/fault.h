// Test-only fault injection at the file seam: the Nth call of a kind fails
// with a chosen DOS error, once or from then on.
//
// In-process tests call InjectFault; child processes read the environment
// variable SYSMIG_FAULT="kind:nth:code[:sticky]" (kind open, create, read,
// write, seek) at their first file call.
#pragma once

namespace platform {

enum class FaultKind { kOpen, kCreate, kRead, kWrite, kSeek };

// Arms a fault: the nth call (counted from 1, from now on) of kind fails with
// DOS error code; when sticky, every later call of that kind fails too.
void InjectFault(FaultKind kind, int nth, int dosErrorCode, bool sticky = false);

// Disarms every fault and resets the call counters.
void ClearFaults();

// Counts one call of kind; returns the DOS error code to fail it with, or 0.
// Used by the file layer only.
int TakeFault(FaultKind kind);

}  // namespace platform
