// The conversion of the VBBS file databases into PCBoard DIR files.
#pragma once

#include "areaxfer/converter_settings.h"

// Converts every qualifying file database into a DIR file (run step 11),
// reading FILE_ID.DIZ texts and long descriptions into loadBuffer (2048
// bytes). Returns when all databases are done; ends the program itself on
// ESC (exit code 3), a download path list failure (5) and the database
// limit (9).
void ConvertFileDatabases(ConverterSettings& settings, char* loadBuffer);
