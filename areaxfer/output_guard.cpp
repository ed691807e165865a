// The outputs of a run checked against its inputs.
#include "areaxfer/output_guard.h"

#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/converter_switches.h"
#include "areaxfer/dir_file.h"
#include "areaxfer/dos_names.h"
#include "areaxfer/fixed_field.h"
#include "pcboard/pcb_startup.h"
#include "platform/console.h"
#include "platform/output_guard.h"
#include "settings/helpers.h"
#include "settings/ini_settings.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

namespace {

// Handed to EarlyEnd once a clash has been reported; a check that finds none returns a default
// RunEnd instead.
constexpr int kExitNotWritten = 5;

// Returns the length of the drive ("C:") at the start of path, or 0.
std::size_t DriveLength(const char* path) { return path[0] != '\0' && path[1] == ':' ? 2 : 0; }

// Adds the archives a database lists, where the description reader looks
// for them: in its download folder, else on the drive of MainVBBSDir.
void AddListedArchives(const ConverterSettings& settings, const PlannedDatabase& database,
                       std::vector<platform::RunFile>* inputs) {
  char directory[sizeof database.filePath];
  CopyField(database.filePath, sizeof directory - 1, directory);
  // Holds "V:" for a MainVBBSDir of "V:\VBBS", and stays empty when that setting has no drive.
  const std::string mainDrive(settings.MainVBBSDir, DriveLength(settings.MainVBBSDir));
  for (std::string name : VBBSListedFileNames(database.name)) {
    // Keeps the part before the first blank; with no blank, find gives npos and substr keeps the
    // whole name.
    name = name.substr(0, name.find(' '));
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos) continue;
    // The first call measures and the second fills, so the buffer has one byte more for the NUL,
    // which the resize then drops.
    const int length = MakeFilePathLength(directory, name.c_str());
    if (length < 0) continue;
    std::string path(static_cast<std::size_t>(length) + 1, '\0');
    if (MakeFilePath(directory, name.c_str(), path.data()) != 0) continue;
    path.resize(static_cast<std::size_t>(length));
    inputs->push_back({"the archive", path});
    // The same path with its drive swapped: with a mainDrive of "V:", "C:\FILES\A.ZIP" also adds
    // "V:\FILES\A.ZIP". Both go in without a look at which one exists, so an output that matches
    // either stops the run.
    inputs->push_back({"the archive", mainDrive + path.substr(DriveLength(path.c_str()))});
  }
}

}  // namespace

RunEnd CheckOutputsAgainstInputs(AreaxferRun& run) {
  // Set before any work, so it holds even when the check ends in a clash.
  run.outputsChecked = true;
  const ConverterSettings& settings = run.settings;
  // Has to precede the VBBS calls below, which look for their files under this folder.
  SetVBBSMainDir(settings.MainVBBSDir);
  std::vector<platform::RunFile> inputs;
  if (const std::string ini = FoundSettingsFile(kConverterSettingsFile); !ini.empty()) {
    inputs.push_back({"the settings file", ini});
  }
  for (const std::string& path : PcbFilesRead()) inputs.push_back({"the PCBoard file", path});
  for (const std::string& path : VBBSSystemFilePaths()) inputs.push_back({"the VBBS file", path});

  std::vector<platform::RunFile> outputs;
  if (SettingIsYes(settings.UpdatePCBDir) && run.conference.dirListFile[0] != '\0') {
    outputs.push_back({"the directory list", run.conference.dirListFile});
  }
  if (SettingIsYes(settings.UpdatePCBDir) && run.conference.dlPathListFile[0] != '\0') {
    outputs.push_back({"the download path list", run.conference.dlPathListFile});
  }
  for (const MapConference& conference : run.map.conferences) {
    // The setting is the same for every conference, so the first pass settles it for the whole
    // loop.
    if (!SettingIsYes(settings.UpdatePCBDir)) break;
    if (conference.update.dirListFile[0] != '\0') {
      outputs.push_back({"the directory list", conference.update.dirListFile});
    }
    if (conference.update.dlPathListFile[0] != '\0') {
      outputs.push_back({"the download path list", conference.update.dlPathListFile});
    }
  }
  // A map may give a database's DIR file another name.
  for (const AreaRule& rule : run.map.map.rules) {
    if (rule.dirName.empty()) continue;
    char dirPath[kDirPathSize];
    if (MakeDirFilePath(settings.DirListPath, rule.dirName.c_str(), dirPath)) {
      outputs.push_back({"the DIR file", dirPath});
    }
  }
  // This reads the configuration one whole round, which leaves the library at the first entry for
  // the conversion.
  for (const PlannedDatabase& database : PlannedDatabases(settings)) {
    // An empty dirPath means no DIR file is written, as when an earlier database took the name;
    // the database's own files still count as inputs.
    if (database.dirPath[0] != '\0') outputs.push_back({"the DIR file", database.dirPath});
    for (const std::string& path : VBBSDatabaseFilePaths(database.name)) {
      inputs.push_back({"the VBBS file", path});
    }
    if (SettingIsYes(settings.UseDIZ)) AddListedArchives(settings, database, &inputs);
  }
  const std::optional<platform::FileClash> clash = platform::FindOutputClash(outputs, inputs);
  if (!clash) return RunEnd{};
  char output[128];
  char input[128];
  ScreenText(clash->output.dosPath.c_str(), output, sizeof output);
  ScreenText(clash->input.dosPath.c_str(), input, sizeof input);
  platform::ConsolePrintf(
      "\n\n*** Error, %s %s is %s %s, which this run reads: nothing was written ***\n\n",
      clash->output.what.c_str(), output, clash->input.what.c_str(), input);
  return EarlyEnd(kExitNotWritten);
}

}  // namespace areaxfer
