// What one AREAXFER run was asked for beyond the switches (the long options)
// and what it counted on its way, for the dry-run plan and the summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace areaxfer {

// The long options of the command line.
struct RunOptions {
  bool help = false;               // --help: the usage text, nothing else
  bool version = false;            // --version: name and version, nothing else
  bool quiet = false;              // --quiet: no summary at the end
  bool dryRun = false;             // --dry-run: read everything, write nothing, show the plan
  std::string mapFile;             // --map FILE: the map of databases to conferences, or ""
  std::string writeMapFile;        // --write-map FILE: where a starting map goes, or ""
  char answer = 0;                 // --answer=: 'O', 'A' or 'S' for every question, or 0 to ask
  std::string refused;             // why the long options cannot be used together as given, or ""
  std::string log;                 // --log FILE: the log's DOS path, "" for none
  std::vector<std::string> notes;  // a line for each long option not understood
  bool undo = false;               // --undo: put back the last run, nothing else
  bool force = false;              // --force: with --undo, also over files changed since
  bool noUndo = false;             // --no-undo: a real run without an undo journal
};

// Why a configured database was not converted.
enum class SkipReason {
  kNotFileDatabase,  // its group's type letter is not F
  kCdRom,            // on CD-ROM while SkipCDs is on
  kNameFilter,       // /DIR= names another database
  kDriveFilter,      // /DRIVE= names another drive
  kNotCreated,       // its DIR file could not be created (or its name is refused)
  kRepeated,         // its DIR file name was used by an earlier database
  kNotMapped,        // no rule of the map matches it
  kCount
};

// Where one listed file's description came from, in the words of the log.
enum class DescriptionOrigin {
  kVbbs,               // the VBBS record: FILE_ID.DIZ not looked for, or no archive
  kDiz,                // FILE_ID.DIZ
  kArchiveMissing,     // the VBBS record: the archive is not there
  kNoDiz,              // the VBBS record: the archive has no FILE_ID.DIZ
  kArchiveUnreadable,  // the VBBS record: the archive could not be read
  kBlankDiz,           // the VBBS record: its FILE_ID.DIZ shows nothing
};

// Where one listed file's description came from.
struct DescriptionSource {
  bool fromArchive = false;     // the FILE_ID.DIZ inside its archive
  bool archiveMissing = false;  // its archive was looked for and not found
  DescriptionOrigin origin = DescriptionOrigin::kVbbs;
};

// Counts of one run. Databases, files and descriptions as the conversion
// met them; in a dry run, as the real run would.
struct RunCounts {
  int32_t converted = 0;  // DIR files written whole
  int32_t skipped[static_cast<int>(SkipReason::kCount)] = {};
  int32_t nameMatches = 0;             // databases the /DIR= filter let through
  int32_t driveMatches = 0;            // databases the /DRIVE= filter let through
  int32_t filesListed = 0;             // files written into DIR files
  int32_t dizDescriptions = 0;         // of them, described from FILE_ID.DIZ
  int32_t archivesMissing = 0;         // of them, not found on disk (looked for only with UseDIZ
                                       // on, and in a dry run)
  int32_t dirListRecords = 0;          // directory list records written
  int32_t downloadPathLines = 0;       // download path lines appended
  int32_t dirListRecordsThere = 0;     // records not added: the list named their DIR file already
  int32_t downloadPathLinesThere = 0;  // lines not added: the list named their path already
  int32_t pathsCut = 0;            // databases without a record and line: download path too long
  bool limitReached = false;       // the database limit ended the run
  bool conversionStarted = false;  // the database loop was reached

  // An end by ESC or an interrupt signal during the conversion.
  bool aborted = false;
  std::string abortedBy;      // "ESC", "Ctrl-C", "SIGTERM" or "SIGHUP"
  std::string abortDatabase;  // the database converted (or next) when it came
  std::string abortFile;      // the file being listed, "" between databases
  int32_t notReached = 0;     // configured databases after it (and it, between databases)

  // The database being planned in a dry run.
  int32_t planFiles = 0;
  int32_t planDiz = 0;
  int32_t planMissing = 0;
  bool planRecord = false;   // its directory list record would be written
  bool planLine = false;     // its download path line would be written
  bool planPathCut = false;  // its download path is too long for a record and a line
};

}  // namespace areaxfer
