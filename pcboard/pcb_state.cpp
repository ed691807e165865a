// The process-wide state of the PCBoard access library.
#include "pcboard/pcb_state.h"

#include <cstring>

PcbLibraryState& PcbState() {
  // Never destroyed: exit hooks may still look at it at program end.
  static PcbLibraryState& state = *new PcbLibraryState;
  return state;
}

PcbFileSettings FileSettingsOf(const PcbConfig& config) {
  PcbFileSettings settings{};
  // The copy below takes the whole array with its terminator, so both fields must keep the same
  // size.
  static_assert(sizeof settings.callerLogFile == sizeof config.CallerLogFile);
  std::memcpy(settings.callerLogFile, config.CallerLogFile, sizeof settings.callerLogFile);
  settings.networkNode = config.NetworkNode;
  settings.nodeNumber = config.NodeNumber;
  settings.busyFileSeconds = config.BusyFileSeconds;
  settings.callerLogFlush = config.CallerLogFlush;
  return settings;
}

void ReleaseFileBuffer(int handle) {
  PcbLibraryState& state = PcbState();
  // A handle of -1 from a failed open, or a second release of the same handle, does nothing, so
  // the byte count is never reduced twice.
  if (handle < 0 || handle >= kHandleCount || state.fileBuffers[handle] == nullptr) return;
  delete[] state.fileBuffers[handle];
  state.fileBuffers[handle] = nullptr;
  // The size must be subtracted before it is cleared, or bufferBytesInUse would never fall.
  state.bufferBytesInUse -= state.bufferSizes[handle];
  state.bufferSizes[handle] = 0;
}

void FreeFileBuffers() {
  for (int handle = 0; handle < kHandleCount; ++handle) ReleaseFileBuffer(handle);
}
