// The file-area converter's run, from the title box to the exit code.
#include "areaxfer/areaxfer_run.h"

#include <memory>
#include <string>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/dir_file.h"
#include "areaxfer/help_text.h"
#include "areaxfer/map_plan.h"
#include "areaxfer/map_run.h"
#include "areaxfer/output_guard.h"
#include "areaxfer/run_log.h"
#include "areaxfer/run_state.h"
#include "areaxfer/run_summary.h"
#include "areaxfer/screen_calls.h"
#include "platform/console.h"
#include "platform/system.h"
#include "platform/undo_command.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitRefused = 2;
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

// The log of the run, open until the summary is in it; nullptr without one.
RunLog* openLog = nullptr;

// Puts each line of the error output into the log too.
void LogErrorText(void* log, const char* text) {
  LogLine(*static_cast<RunLog*>(log), "", "", "", text);
}

// Writes and closes the log (also the exit hook, for an end from inside a
// library).
void CloseOpenLog() {
  RunLog* log = openLog;
  openLog = nullptr;
  if (log == nullptr) return;
  platform::SetErrorLineSink(nullptr, nullptr);
  CloseRunLog(*log);
}

// Opens the log --log asks for (a dry run writes none), and tells the
// long options that were not understood.
void OpenLog(AreaxferRun& run) {
  const RunOptions& options = run.options;
  if (!options.log.empty() && options.dryRun) {
    platform::ErrorLine("--log %s: a dry run writes no log", options.log.c_str());
  } else if (!options.log.empty() && !OpenRunLog(run.log, options.log.c_str())) {
    platform::ErrorLine("the log %s cannot be created: the run goes on without one",
                        options.log.c_str());
  } else if (!options.log.empty()) {
    openLog = &run.log;
    platform::AddExitHook(CloseOpenLog);
    platform::SetErrorLineSink(LogErrorText, &run.log);
  }
  for (const std::string& note : options.notes) platform::ErrorLine("%s", note.c_str());
}

// Removes what the run made, shows the early end and ends the program with
// its exit code.
[[noreturn]] void EndRun(AreaxferRun& run, const RunEnd& end) {
  FinishUnfinishedRun();
  if (run.options.dryRun) {
    PlanEnd(run, end.exitCode);
  } else {
    ShowRunEnd(end);
    platform::ShowDeferredErrorLines();
    ShowRunSummary(run);
  }
  CloseOpenLog();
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
  FinishConferenceUpdate(run.conference);
  for (MapConference& conference : run.map.conferences) FinishConferenceUpdate(conference.update);
  // The journal notes what the run left, now that every file is closed.
  run.undo.Finish();
  if (run.scratchSetUp) RemoveScratchDirectory();
  run.scratchSetUp = false;
  platform::RemovePrivateFolder(&run.dryRunScratch);
}

int RunAreaxfer(int argc, char** argv) {
  const RunOptions options = ReadLongOptions(argc, argv);
  if (options.help || options.version) {
    // Nothing else: no screen, no settings file, no conversion.
    if (options.help) ShowHelpText();
    if (options.version && !options.help) ShowVersionText();
    return 0;
  }
  if (!options.refused.empty()) {
    platform::ErrorLine("%s", options.refused.c_str());
    return kExitRefused;
  }
  if (options.undo) return platform::RunUndoCommand("areaxfer", options.force, options.dryRun);
  // Ctrl-C, SIGTERM and SIGHUP become requests that the run answers at its
  // next question, record or outside program.
  platform::CatchInterruptSignals();
  const bool writingMap = !options.writeMapFile.empty();
  if (!options.dryRun && !writingMap) {
    // The screen is cleared on the way: lines about what was not understood
    // are shown after the closing box.
    platform::DeferErrorLinesOnTerminal();
    ShowBanner();
  }

  // The record holds the 64 KB DIR buffer: it lives on the heap.
  const std::unique_ptr<AreaxferRun> state = std::make_unique<AreaxferRun>();
  AreaxferRun& run = *state;
  run.options = options;
  unfinishedRun = &run;
  platform::AddExitHook(FinishUnfinishedRun);
  OpenLog(run);

  ConverterSettings& settings = run.settings;
  ReadConverterSettings(settings);
  ReportSettingsFile(run);
  if (ApplyConverterSwitches(settings, argc, argv)) {
    ShowUsage();
    platform::ExitProgram(kExitUsage);
  }
  DeriveConverterValues(settings);
  if (writingMap) {
    // A starting map and nothing else.
    SetVBBSMainDir(settings.MainVBBSDir);
    const int code = WriteStartingMap(run);
    FinishUnfinishedRun();
    CloseOpenLog();
    return code;
  }
  if (options.dryRun) {
    PlanStart(run);
    platform::TellPlannedJournal(options.noUndo);
  } else if (!options.noUndo && !platform::BeginRunJournal(run.undo, "areaxfer")) {
    platform::ShowDeferredErrorLines();
    platform::ExitProgram(platform::kExitJournalNotWritten);
  }
  run.conference.journal = &run.undo;

  // Nothing is written before the outputs are known not to name an input:
  // the check runs inside the preparation, once the lists are known.
  const auto checkOutputs = [&run]() { return CheckOutputsAgainstInputs(run); };
  if (!options.mapFile.empty()) {
    // The map is read and checked before any file is touched.
    SetVBBSMainDir(settings.MainVBBSDir);
    RunEnd end = LoadAreaMap(run);
    if (end.exitCode == 0) end = PrepareMapConferences(run, checkOutputs);
    if (end.exitCode != 0) EndRun(run, end);
    if (options.dryRun) PlanMap(run, SurveyDatabases(run));
  } else if (SettingIsYes(settings.UpdatePCBDir)) {
    const RunEnd end = PrepareConferenceUpdate(settings, run.conference, options.dryRun,
                                               options.answer, checkOutputs);
    if (end.exitCode != 0) EndRun(run, end);
  }
  if (!run.outputsChecked) {
    const RunEnd end = checkOutputs();
    if (end.exitCode != 0) EndRun(run, end);
  }
  if (platform::PendingInterrupt() != 0) EndRun(run, Interrupted());
  if (!options.dryRun) ShowBanner();

  SetVBBSMainDir(settings.MainVBBSDir);
  if (options.dryRun) {
    const RunEnd end = PlanConference(run);
    if (end.exitCode != 0) EndRun(run, end);
  } else if (SettingIsYes(settings.UseDIZ)) {
    SetUpScratchDirectory(settings);
    run.scratchSetUp = true;
  }

  run.counts.conversionStarted = true;
  const RunEnd end = ConvertFileDatabases(run);
  if (end.exitCode != 0) EndRun(run, end);

  CursorOn();
  FinishUnfinishedRun();
  if (options.dryRun) {
    PlanEnd(run, 0);
    return 0;
  }
  ShowClosingBox();
  platform::ShowDeferredErrorLines();
  ShowRunSummary(run);
  CloseOpenLog();
  return 0;
}

}  // namespace areaxfer
