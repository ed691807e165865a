// The conference's directory list file and download path list: the
// preparation before the conversion and the two writes per database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/converter_settings.h"

namespace areaxfer {

// One record of a conference's directory list file, 96 bytes, written
// directly after the previous one (no terminator, no line break).
struct DirListRecord {
  char dirFilePath[30];   // DIR file path, blank-padded
  char downloadPath[30];  // download directory, blank-padded
  char description[35];   // database description (at most 34), blank-padded
  uint8_t sortValue;      // PCBoard sort value 0-4, binary
};
static_assert(sizeof(DirListRecord) == 96);
static_assert(offsetof(DirListRecord, downloadPath) == 30);
static_assert(offsetof(DirListRecord, description) == 60);
static_assert(offsetof(DirListRecord, sortValue) == 95);

// Highest sort value PCBoard knows.
inline constexpr uint8_t kHighestDirSortValue = 4;

// Size of a conference file path: the conference record's 33-byte fields.
inline constexpr std::size_t kConferencePathSize = 33;

// Decisions of the preparation, kept for the whole conversion.
struct ConferenceUpdate {
  bool replaceDirList = false;  // the next record empties the directory list
  bool downloadPaths = false;   // a download path line is written per database
  bool unavailable = false;     // the conference is not there or cannot be read: exit code 5
  char dirListFile[kConferencePathSize] = "";
  char dlPathListFile[kConferencePathSize] = "";
};

// Prepares the conference update into update (run step 6, only when
// UpdatePCBDir begins with Y or y): loads PCBoard's configuration, reads the
// conference record, asks the operator about existing files. May set
// settings.UpdatePCBDir to "N". Returns an end with exit code 0 to go on, or
// the early end: 2 (X answered), 4 (no PCBOARD.DAT), 5 (a sort value PCBoard
// does not know). The PCBoard library ends the program itself (99). A dry
// run asks nothing and deletes nothing: an existing file is taken as if A
// (append) were answered, or O without questions.
RunEnd PrepareConferenceUpdate(ConverterSettings& settings, ConferenceUpdate& update,
                               bool dryRun = false);

// Returns the directory list record of one database: the texts cut to their
// fields and blank-padded; description is the 34-byte field (text up to its
// first NUL).
DirListRecord FormatDirListRecord(const char* dirFilePath, const char* downloadPath,
                                  const char* description, uint8_t sortValue);

// Returns true when a directory list record can hold dirFilePath (at most
// 30 characters) and sortValue (at most 4); reports on screen why not.
bool DirListRecordFits(const char* dirFilePath, uint8_t sortValue);

// Writes the directory list record of one database (loop step 11).
// description is the database's 34-byte description field (not terminated
// when full). Returns 0 when written; 1 when the record was refused (see
// DirListRecordFits; reported on screen), after which the run ends with a
// nonzero exit code; -1 when the directory list file could not be opened,
// created or written whole (reported on screen with its path; a record
// written in part is cut off again), after which the run ends at once with
// exit code 5.
int WriteDirListRecord(ConferenceUpdate& update, const char* dirFilePath, const char* downloadPath,
                       const char* description, uint8_t sortValue);

// Appends downloadPath and CR LF to the download path list (loop step 14).
// Returns true when written; false when the list could not be opened,
// created or written whole (reported on screen with its path; a line written
// in part is cut off again), after which the run ends at once with exit
// code 5.
bool AppendDownloadPathLine(const ConferenceUpdate& update, const char* downloadPath);

}  // namespace areaxfer
