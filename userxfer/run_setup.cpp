#include "userxfer/run_setup.h"

#include <vector>

#include "platform/output_guard.h"
#include "userxfer/expiration.h"
#include "userxfer/field_text.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

std::string HighestConferenceError(const UserConversionSettings& settings) {
  // USERS.INF's conference area must fit its 16-bit size.
  if (settings.HighestConference >= 0 && settings.HighestConference <= kHighestInfConference) {
    return "";
  }
  return FormatText(
      "\n *** Highest conference %ld is not valid: USERS.INF holds conferences 0 to %ld *** \n",
      settings.HighestConference, kHighestInfConference);
}

int PrepareConversion(UserxferRun& run) {
  UserConversionSettings& settings = run.settings;
  SetVBBSMainDir(settings.MainVBBSDir);
  // The user file is only read, so read access is all the run asks for; the
  // file stays open between users until the run record goes.
  run.keepOpen.emplace(kVBBSReadOnly);
  NormaliseDateFormat(&settings);
  const int extraNumber = ExtraNumberOf(settings);
  run.infPath = InfFilePath(settings);
  run.conversion.expiredSecurityLevel = settings.ExpiredSecurityLevel;
  run.conversion.extraNumber =
      SetUpExpiration(extraNumber, settings.DateFormat, &run.conversion.layout);
  run.formatNotValid = extraNumber != 0 && run.conversion.extraNumber == 0;
  return extraNumber;
}

std::string OutputClashError(const UserxferRun& run) {
  const UserConversionSettings& settings = run.settings;
  std::vector<platform::RunFile> outputs = {{"USERS", settings.PCBuser},
                                            {"USERS.INF", run.infPath}};
  if (!IsNoReportPath(settings.Report)) outputs.push_back({"the report", settings.Report});
  std::vector<platform::RunFile> inputs;
  if (const std::string ini = SettingsFilePath(); !ini.empty()) {
    inputs.push_back({"the settings file", ini});
  }
  for (const std::string& path : VBBSSystemFilePaths()) inputs.push_back({"the VBBS file", path});
  const std::optional<platform::FileClash> clash = platform::FindOutputClash(outputs, inputs);
  if (!clash) return "";
  return FormatText(
      "\n *** Error, %s %s is %s %s, which this run reads: nothing was written *** \n",
      clash->output.what.c_str(), clash->output.dosPath.c_str(), clash->input.what.c_str(),
      clash->input.dosPath.c_str());
}

}  // namespace userxfer
