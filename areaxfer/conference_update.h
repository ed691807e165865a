// The conference's directory list file and download path list: the
// preparation before the conversion and the two writes per database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/converter_settings.h"
#include "platform/undo_journal.h"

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

// One of the two conference lists.
enum class ConferenceList { kDirList, kDownloadPaths };

// An existing list the run appends to (A answered): what it names already,
// so that a record or line is not added twice.
struct ListedEntries {
  bool appending = false;            // A was answered for the list
  std::vector<std::string> entries;  // DIR file paths or download paths, in capitals
};

// Decisions of the preparation, kept for the whole conversion, and the two
// lists, held open and locked from the preparation to the run's end so
// that a second run at the same time cannot mix its records in.
struct ConferenceUpdate {
  int16_t number = 0;              // the conference
  bool replaceDirList = false;     // the next record empties the directory list
  bool dirListRecords = true;      // a directory list record is written per database (not after S)
  bool downloadPaths = false;      // a download path line is written per database
  bool replaceDlPathList = false;  // O for the download path list: deleted before the conversion
  bool unavailable = false;        // the conference is not there or cannot be read: exit code 5
  char dirListFile[kConferencePathSize] = "";
  char dlPathListFile[kConferencePathSize] = "";
  int dirList = -1;              // the directory list's handle, or -1
  int dlPathList = -1;           // the download path list's handle, or -1
  bool dirListMade = false;      // this run made the directory list (removed again when empty)
  bool dirListExisted = false;   // the directory list was there when the run began
  ListedEntries dirListEntries;  // with A: the DIR file paths of DIR.LST
  ListedEntries dlPathEntries;   // with A: the lines of DLPATH.LST
  platform::UndoJournal* journal = nullptr;  // the run's journal (kept by the preparation)
  bool dirListNoted = false;                 // the journal noted the directory list's change
  bool dlPathListNoted = false;              // the journal noted the download path list's change
};

// Prepares the conference update into update (run step 6, only when
// UpdatePCBDir begins with Y or y): loads PCBoard's configuration, reads the
// conference record, asks the operator about existing files. May set
// settings.UpdatePCBDir to "N". Returns an end with exit code 0 to go on, or
// the early end: 2 (X answered), 4 (no PCBOARD.DAT), 5 (a sort value PCBoard
// does not know). The PCBoard library ends the program itself (99). A dry
// run asks nothing and deletes nothing: an existing file is taken as if A
// (append) were answered, or O without questions. answer (O, A or S), when
// not 0, answers both questions without asking. Once the lists are known
// from the conference record, beforeChanges runs (an end it returns with a
// nonzero exit code ends the preparation); then a real run holds both lists
// to its end (an existing one before the questions; a second run that finds
// one held ends with 5, naming the file and the process).
RunEnd PrepareConferenceUpdate(ConverterSettings& settings, ConferenceUpdate& update,
                               bool dryRun = false, char answer = 0,
                               const std::function<RunEnd()>& beforeChanges = {});

// The steps of the preparation, for a run that prepares several
// conferences.

// Checks the sort value and that PCBDAT exists, then loads PCBoard's
// configuration. Returns an end with exit code 0 to go on, 4 (no
// PCBOARD.DAT) or 5 (a sort value PCBoard does not know); the PCBoard
// library ends the program itself (99).
RunEnd LoadPcboardConfiguration(const ConverterSettings& settings);

// What reading a conference's record found.
enum class ConferencePaths {
  kRead,        // the paths are in the update
  kNotThere,    // past HighestConference
  kUnreadable,  // the record cannot be read whole
  kNoDirList,   // the record names no directory list file
};

// Reads the paths of conference update.number's directory list file and
// download path list into update (the conference files open). Returns
// kRead, or why they are not there.
ConferencePaths ReadConferencePaths(ConferenceUpdate& update);

// Returns the text naming the conferences of the loaded PCBOARD.DAT at
// pcbdatPath: "PATH has conferences 0 to N (HighestConference, ...)".
std::string ConferencesThere(const char* pcbdatPath);

// Holds the conference's existing lists (a dry run only looks at them).
// Returns an end with exit code 0 to go on, or 5 when another run holds
// one (the file and the process named).
RunEnd HoldConferenceLists(ConferenceUpdate& update, bool dryRun);

// Asks about the conference's existing directory list file and download
// path list (in the question, update.number) and keeps the decisions in
// update; answer (O, A or S), when not 0, answers both without asking.
// Returns an end with exit code 0 to go on, else 2 (X answered, or an
// interrupt).
RunEnd AskAboutConferenceFiles(const ConverterSettings& settings, ConferenceUpdate& update,
                               char answer, bool dryRun);

// Once every question of the run is answered: makes (and holds) a missing
// directory list, and empties the download path list O was answered for
// (through a link, else deleted: the first line makes it again). Returns an
// end with exit code 0 to go on, or 5 when a list cannot be made or emptied.
RunEnd ClearDownloadPathList(ConferenceUpdate& update);

// Closes the lists at the run's end; a directory list this run made and
// left empty is removed again.
void FinishConferenceUpdate(ConferenceUpdate& update);

// Returns true when, with A (append) answered for list, the list named path
// (without regard to case) before the run: the record or line is then not
// added again. Always false for a list made anew or not there.
bool AlreadyListed(ConferenceUpdate& update, ConferenceList list, const char* path);

// Returns the DIR file paths of the whole directory list records in bytes,
// trimmed, in capitals.
std::vector<std::string> DirListPaths(const std::string& bytes);

// Returns the lines of a download path list's bytes (CR LF or LF), trimmed,
// in capitals; empty lines left out.
std::vector<std::string> DownloadPathLines(const std::string& bytes);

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
bool AppendDownloadPathLine(ConferenceUpdate& update, const char* downloadPath);

}  // namespace areaxfer
