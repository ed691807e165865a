// A small program for the conference update tests: the preparation with the
// settings in the environment, then one directory list record and download
// path line per database, as the conversion loop writes them.
//   CONFTEST_PCBDAT       PCBDAT (required)
//   CONFTEST_CONFERENCE   FileConfNo, default 1
//   CONFTEST_SORT         DirSortOrder, default 1
//   CONFTEST_ASK          N: AskBeforeOverwrite=N
//   CONFTEST_DATABASES    databases written, 0 to 2, default 2
// Ends with the run's exit code when the preparation ends the run, with 5
// when a list cannot be written, else 0.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"

namespace areaxfer {
namespace {

// Returns the environment variable name, or fallback when it is not set.
const char* Setting(const char* name, const char* fallback) {
  const char* value = platform::GetEnv(name);
  return value != nullptr ? value : fallback;
}

}  // namespace
}  // namespace areaxfer

using namespace areaxfer;  // the probe drives the library directly

int main() {
  const char* pcbdat = platform::GetEnv("CONFTEST_PCBDAT");
  if (pcbdat == nullptr) return 2;
  ConverterSettings settings{};
  std::strcpy(settings.PCBDAT, pcbdat);
  std::strcpy(settings.UpdatePCBDir, "Y");
  std::strcpy(settings.FileConfNo, Setting("CONFTEST_CONFERENCE", "1"));
  std::strcpy(settings.DirSortOrder, Setting("CONFTEST_SORT", "1"));
  settings.askFlag = Setting("CONFTEST_ASK", "Y")[0] != 'N';
  settings.conferenceNumber = static_cast<int16_t>(std::atoi(settings.FileConfNo));
  settings.sortValue = static_cast<uint8_t>(std::atoi(settings.DirSortOrder));

  ConferenceUpdate update;
  const RunEnd end = PrepareConferenceUpdate(settings, update);
  if (end.exitCode != 0) {
    ShowRunEnd(end);
    platform::ExitProgram(end.exitCode);
  }
  platform::ConsolePrintf("\n[UpdatePCBDir=%s DownloadPaths=%d DlPathPresent=%d]\n",
                          settings.UpdatePCBDir, update.downloadPaths ? 1 : 0,
                          platform::PathExists("C:\\PCB\\DLPATH.LST") ? 1 : 0);
  const char* databases[][3] = {
      {"C:\\PCB\\GEN\\FILES", "D:\\VBBS\\FILES\\", "All kinds of files"},
      {"C:\\PCB\\GEN\\GAMES", "D:\\VBBS\\GAMES\\", "Games"},
  };
  const int count = std::clamp(std::atoi(Setting("CONFTEST_DATABASES", "2")), 0, 2);
  for (int i = 0; i < count; ++i) {
    char description[34] = {};
    std::memcpy(description, databases[i][2],
                std::min(std::strlen(databases[i][2]), sizeof description));
    // A list that cannot be written ends the run with 5, as the program does.
    if (settings.UpdatePCBDir[0] == 'Y') {
      const int written = WriteDirListRecord(update, databases[i][0], databases[i][1], description,
                                             settings.sortValue);
      if (written < 0) platform::ExitProgram(5);
      if (written != 0) platform::ConsolePrintf("[refused]\n");
    }
    if (update.downloadPaths && !AppendDownloadPathLine(update, databases[i][1])) {
      platform::ExitProgram(5);
    }
  }
  platform::ConsoleFlush();
  return 0;
}
