// The conference's directory list file and download path list: the
// preparation before the conversion and the two writes per database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "areaxfer/converter_settings.h"

// One record of a conference's directory list file, 96 bytes, written
// directly after the previous one (no terminator, no line break).
struct DirListRecord {
  char dirFilePath[30];    // DIR file path, blank-padded
  char downloadPath[30];   // download directory, blank-padded
  char description[35];    // database description (at most 34), blank-padded
  uint8_t sortValue;       // PCBoard sort value 0-4, binary
};
static_assert(sizeof(DirListRecord) == 96);
static_assert(offsetof(DirListRecord, downloadPath) == 30);
static_assert(offsetof(DirListRecord, description) == 60);
static_assert(offsetof(DirListRecord, sortValue) == 95);

// Highest sort value PCBoard knows.
inline constexpr uint8_t kHighestDirSortValue = 4;

// Prepares the conference update (run step 6, only when UpdatePCBDir begins
// with Y or y): loads PCBoard's configuration, reads the conference record,
// asks the operator about existing files. May set settings.UpdatePCBDir to
// "N". May end the program (exit codes 2 and 4, 5 for a sort value PCBoard
// does not know, 99 from the PCBoard library).
void PrepareConferenceUpdate(ConverterSettings& settings);

// Returns the directory list record of one database: the texts cut to their
// fields and blank-padded; description is the 34-byte field (text up to its
// first NUL).
DirListRecord FormatDirListRecord(const char* dirFilePath, const char* downloadPath,
                                  const char* description, uint8_t sortValue);

// Writes the directory list record of one database (loop step 11).
// description is the database's 34-byte description field (not terminated
// when full). Returns 0 when written; nonzero when the record was refused (a
// DIR file path longer than its 30 characters, or a sort value above 4;
// already reported on screen); the caller then ends the run with a nonzero
// exit code. Ends the program with exit code 5 when the directory list file
// cannot be opened, created or written.
int WriteDirListRecord(const char* dirFilePath, const char* downloadPath,
                       const char* description, uint8_t sortValue);

// Returns true when a download path line is to be written per database.
bool DownloadPathListEnabled();

// Appends downloadPath and CR LF to the download path list (loop step 14).
// Ends the program with exit code 5 when the list cannot be opened, created
// or written.
void AppendDownloadPathLine(const char* downloadPath);
