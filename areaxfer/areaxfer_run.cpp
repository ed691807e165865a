// The file-area converter's run, from the title box to the exit code.
#include "areaxfer/areaxfer_run.h"

#include <memory>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/dir_file.h"
#include "areaxfer/help_text.h"
#include "areaxfer/run_state.h"
#include "areaxfer/run_summary.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kExitUsage = 1;

// Removes what the run made, shows the early end and ends the program with
// its exit code.
[[noreturn]] void EndRun(AreaxferRun& run, const RunEnd& end) {
  if (run.scratchSetUp) RemoveScratchDirectory();
  if (run.options.dryRun) {
    PlanEnd(run, end.exitCode);
  } else {
    ShowRunEnd(end);
    ShowRunSummary(run);
  }
  platform::ExitProgram(end.exitCode);
}

}  // namespace

int RunAreaxfer(int argc, char** argv) {
  const RunOptions options = ReadLongOptions(argc, argv);
  if (options.help || options.version) {
    // Nothing else: no screen, no settings file, no conversion.
    if (options.help) ShowHelpText();
    if (options.version && !options.help) ShowVersionText();
    return 0;
  }
  if (!options.dryRun) ShowBanner();

  // The record holds the 64 KB DIR buffer: it lives on the heap.
  const std::unique_ptr<AreaxferRun> state = std::make_unique<AreaxferRun>();
  AreaxferRun& run = *state;
  run.options = options;
  ConverterSettings& settings = run.settings;
  ReadConverterSettings(settings);
  ReportSettingsFile();
  if (ApplyConverterSwitches(settings, argc, argv)) {
    ShowUsage();
    platform::ExitProgram(kExitUsage);
  }
  DeriveConverterValues(settings);
  if (options.dryRun) PlanStart();

  if (SettingIsYes(settings.UpdatePCBDir)) {
    const RunEnd end = PrepareConferenceUpdate(settings, run.conference, options.dryRun);
    if (end.exitCode != 0) EndRun(run, end);
  }
  if (options.dryRun) {
    PlanConference(run);
  } else {
    ShowBanner();
  }

  SetVBBSMainDir(settings.MainVBBSDir);
  if (SettingIsYes(settings.UseDIZ) && options.dryRun) {
    SetUpDryRunScratch(settings);
  } else if (SettingIsYes(settings.UseDIZ)) {
    SetUpScratchDirectory(settings);
    run.scratchSetUp = true;
  }

  run.counts.conversionStarted = true;
  const RunEnd end = ConvertFileDatabases(run);
  if (end.exitCode != 0) EndRun(run, end);

  CursorOn();
  if (run.scratchSetUp) RemoveScratchDirectory();
  if (options.dryRun) {
    PlanEnd(run, 0);
    return 0;
  }
  ShowClosingBox();
  ShowRunSummary(run);
  return 0;
}
