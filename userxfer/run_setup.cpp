#include "userxfer/run_setup.h"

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

}  // namespace userxfer
