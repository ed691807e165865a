// A run by a map (--map FILE): the map read and checked against
// DATABASE.CFG, every conference it names prepared, and the starting map of
// --write-map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "areaxfer/area_map.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/dos_names.h"
#include "areaxfer/run_state.h"

namespace areaxfer {

// A configured database that qualifies for this run's conversion.
struct SurveyedDatabase {
  std::string name;                        // its name, up to 8 characters
  std::string description;                 // its description, trailing blanks cut
  char downloadPath[kDownloadPathSize]{};  // its download path
  const AreaRule* rule = nullptr;          // the map's rule for it, or nullptr
};

// Returns the databases of DATABASE.CFG that the run would convert, in
// their order: file databases, not on CD-ROM while SkipCDs is on, let
// through by /DIR= and /DRIVE=, up to the database limit; each with the
// first rule of run.map that matches it; *limitReached (when given) tells
// whether the limit left databases out. SetVBBSMainDir must have been
// called.
std::vector<SurveyedDatabase> SurveyDatabases(const AreaxferRun& run, bool* limitReached = nullptr);

// Returns the DIR file name of a database: its rule's DIRNAME, else its name.
std::string MappedDirName(const SurveyedDatabase& database);

// Reads the map file named by run.options.mapFile into run.map and checks
// it against DATABASE.CFG (SetVBBSMainDir called first): two databases the
// map gives one DIR file name are refused. Returns an end with exit code 0
// to go on, or 2 after a line on the error output saying what is wrong
// (the file that cannot be read, the line that is not a rule, the DIR file
// name given twice).
RunEnd LoadAreaMap(AreaxferRun& run);

// Prepares every conference of run.map in conference order, as the
// conference of FileConfNo is prepared (PrepareConferenceUpdate), when
// UpdatePCBDir begins with Y or y; answer (O, A or S) answers every
// question. Every conference is looked up before the first question: one
// PCBOARD.DAT's conference data does not have, or that has no directory
// list file, ends the run with 2 and a line on the error output (for one
// not there, with the highest conference there is). Returns an
// end with exit code 0 to go on, else that of the preparation (2, 4, 5).
RunEnd PrepareMapConferences(AreaxferRun& run, const std::function<RunEnd()>& beforeChanges = {});

// Returns the conference of run.map numbered number (one of the map's).
MapConference& MapConferenceOf(AreaxferRun& run, int16_t number);

// Writes the starting map of --write-map into the new file
// run.options.writeMapFile (in a dry run, onto the standard output
// instead): a rule for every database SurveyDatabases gives, to
// FileConfNo. Returns 0, or 2 after a line on the error output when the
// file exists already (it is never replaced) or cannot be written.
int WriteStartingMap(AreaxferRun& run);

}  // namespace areaxfer
