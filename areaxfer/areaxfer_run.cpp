// The file-area converter's run, from the title box to the exit code.
#include "areaxfer/areaxfer_run.h"

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/dir_file.h"
#include "settings/helpers.h"
#include "vbbsdata/vbbsdata.h"

namespace {

constexpr int kLoadBufferSize = 2048;

}  // namespace

int RunAreaxfer(int argc, char** argv) {
  ShowBanner();

  ConverterSettings settings{};
  ReadConverterSettings(settings);
  if (ApplyConverterSwitches(settings, argc, argv)) ShowUsage();
  DeriveConverterValues(settings);

  if (SettingIsYes(settings.UpdatePCBDir)) PrepareConferenceUpdate(settings);
  ShowBanner();

  SetVBBSMainDir(settings.MainVBBSDir);
  if (SettingIsYes(settings.UseDIZ)) SetUpScratchDirectory(settings);

  // FILE_ID.DIZ texts and long descriptions are read here for the whole run.
  char loadBuffer[kLoadBufferSize] = {};
  ConvertFileDatabases(settings, loadBuffer);

  CursorOn();
  RemoveScratchDirectory();
  ShowClosingBox();
  return 0;
}
