// Placeholder until archive descriptions land.
#include "areaxfer/archive_description.h"

void SetUpScratchDirectory(const ConverterSettings&) {}

void RemoveScratchDirectory() {}

int16_t ExtractArchiveDescription(const char*, char*) { return -8; }
