// The file-area converter's run, from the title box to the exit code.
#include "areaxfer/areaxfer_run.h"

#include <memory>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/dir_file.h"
#include "areaxfer/run_state.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kExitUsage = 1;

// Removes what the run made, shows the early end and ends the program with
// its exit code.
[[noreturn]] void EndRun(AreaxferRun& run, const RunEnd& end) {
  if (run.scratchSetUp) RemoveScratchDirectory();
  ShowRunEnd(end);
  platform::ExitProgram(end.exitCode);
}

}  // namespace

int RunAreaxfer(int argc, char** argv) {
  ShowBanner();

  // The record holds the 64 KB DIR buffer: it lives on the heap.
  const std::unique_ptr<AreaxferRun> state = std::make_unique<AreaxferRun>();
  AreaxferRun& run = *state;
  ConverterSettings& settings = run.settings;
  ReadConverterSettings(settings);
  if (ApplyConverterSwitches(settings, argc, argv)) {
    ShowUsage();
    platform::ExitProgram(kExitUsage);
  }
  DeriveConverterValues(settings);

  if (SettingIsYes(settings.UpdatePCBDir)) {
    const RunEnd end = PrepareConferenceUpdate(settings, run.conference);
    if (end.exitCode != 0) EndRun(run, end);
  }
  ShowBanner();

  SetVBBSMainDir(settings.MainVBBSDir);
  if (SettingIsYes(settings.UseDIZ)) {
    SetUpScratchDirectory(settings);
    run.scratchSetUp = true;
  }

  const RunEnd end = ConvertFileDatabases(run);
  if (end.exitCode != 0) EndRun(run, end);

  CursorOn();
  if (run.scratchSetUp) RemoveScratchDirectory();
  ShowClosingBox();
  return 0;
}
