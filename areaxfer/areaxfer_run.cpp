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
constexpr int kExitAborted = 3;

// The run whose files the exit hook finishes when the VBBS data library or
// the PCBoard layer ends the program; nullptr once the run ended its own way.
AreaxferRun* unfinishedRun = nullptr;

// The exit hook: finishes the run the program ends in the middle of.
void FinishUnfinishedRun() {
  AreaxferRun* run = unfinishedRun;
  unfinishedRun = nullptr;
  if (run != nullptr) FinishRun(*run);
}

// Removes what the run made, shows the early end and ends the program with
// its exit code.
[[noreturn]] void EndRun(const RunEnd& end) {
  FinishUnfinishedRun();
  ShowRunEnd(end);
  platform::ExitProgram(end.exitCode);
}

// The end of a run stopped by an interrupt signal before the conversion.
RunEnd Interrupted() {
  return EarlyEnd(InterruptExitCode(kExitAborted), true,
                  "\n\n*** Conversion aborted by user ***\n\n");
}

}  // namespace

void FinishRun(AreaxferRun& run) {
  FinishDirFile(run.dir);
  if (run.scratchSetUp) RemoveScratchDirectory();
  run.scratchSetUp = false;
}

int RunAreaxfer(int argc, char** argv) {
  // Ctrl-C, SIGTERM and SIGHUP become requests that the run answers at its
  // next question, record or outside program.
  platform::CatchInterruptSignals();
  ShowBanner();

  // The record holds the 64 KB DIR buffer: it lives on the heap.
  const std::unique_ptr<AreaxferRun> state = std::make_unique<AreaxferRun>();
  AreaxferRun& run = *state;
  unfinishedRun = &run;
  platform::AddExitHook(FinishUnfinishedRun);

  ConverterSettings& settings = run.settings;
  ReadConverterSettings(settings);
  if (ApplyConverterSwitches(settings, argc, argv)) {
    ShowUsage();
    platform::ExitProgram(kExitUsage);
  }
  DeriveConverterValues(settings);

  if (SettingIsYes(settings.UpdatePCBDir)) {
    const RunEnd end = PrepareConferenceUpdate(settings, run.conference);
    if (end.exitCode != 0) EndRun(end);
  }
  if (platform::PendingInterrupt() != 0) EndRun(Interrupted());
  ShowBanner();

  SetVBBSMainDir(settings.MainVBBSDir);
  if (SettingIsYes(settings.UseDIZ)) {
    SetUpScratchDirectory(settings);
    run.scratchSetUp = true;
  }

  const RunEnd end = ConvertFileDatabases(run);
  if (end.exitCode != 0) EndRun(end);

  CursorOn();
  FinishUnfinishedRun();
  ShowClosingBox();
  return 0;
}
