// Placeholder until the conference update lands.
#include "areaxfer/conference_update.h"

void PrepareConferenceUpdate(ConverterSettings&) {}

int WriteDirListRecord(const char*, const char*, const char*, uint8_t) { return 0; }

bool DownloadPathListEnabled() { return false; }

void AppendDownloadPathLine(const char*) {}
