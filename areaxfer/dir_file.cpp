// Placeholder until the DIR file writer lands.
#include "areaxfer/dir_file.h"

void ConvertFileDatabases(ConverterSettings&, char*) {}
