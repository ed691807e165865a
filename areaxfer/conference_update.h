// The conference's directory list file and download path list: the
// preparation before the conversion and the two writes per database.
#pragma once

#include <cstdint>

#include "areaxfer/converter_settings.h"

// Prepares the conference update (run step 6, only when UpdatePCBDir begins
// with Y or y): loads PCBoard's configuration, reads the conference record,
// asks the operator about existing files. May set settings.UpdatePCBDir to
// "N". May end the program (exit codes 2 and 4, 99 from the PCBoard library).
void PrepareConferenceUpdate(ConverterSettings& settings);

// Writes the directory list record of one database (loop step 11).
// description is the database's 34-byte description field (not terminated
// when full). Returns 0 when written; nonzero when the record was refused or
// could not be written (already reported on screen); the caller then ends the
// run with a nonzero exit code.
int WriteDirListRecord(const char* dirFilePath, const char* downloadPath,
                       const char* description, uint8_t sortValue);

// Returns true when a download path line is to be written per database.
bool DownloadPathListEnabled();

// Appends downloadPath and CR LF to the download path list (loop step 14).
// Ends the program with exit code 5 when the list cannot be opened or created.
void AppendDownloadPathLine(const char* downloadPath);
