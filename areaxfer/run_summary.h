// What AREAXFER tells beside its screen: the dry-run plan on the standard
// output, and on the error output the end-of-run summary and the lines about
// a filter that matched nothing and the database limit. The conversion calls
// the Note functions as it meets each database and file; they count into
// run.counts and, in a dry run, print the plan's lines.
#pragma once

#include <cstdint>
#include <string>

#include "areaxfer/run_state.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

// Tells on the error output, when no settings file was found, where it was
// looked for, and each line of it that is read otherwise than it looks
// (kept in run.settingsWarnings for the plan).
void ReportSettingsFile(AreaxferRun& run);

// Counts a configuration entry the conversion leaves out, and why; type is
// the group's type letter (for kNotFileDatabase), drive the database's
// drive (for kDriveFilter).
void NoteSkipped(AreaxferRun& run, const VBBSDbConfig& config, SkipReason reason, char type = 0,
                 const char* drive = "");

// Logs a configuration entry the conversion did not convert, and why.
void NoteDatabaseLeft(AreaxferRun& run, const VBBSDbConfig& config, const char* why);

// The log's words for the databases the limit leaves out.
inline constexpr char kLimitText[] = "left out: the database limit";

// Tells (error output, and the plan) that the database limit ends the run
// at the entry config.
void NoteLimitReached(AreaxferRun& run, const VBBSDbConfig& config);

// Tells on the error output (and in the plan) that database name gets no
// directory list record and no download path line, since its download path
// (whole) is longer than a record's field; counts it.
void NoteCutDownloadPath(AreaxferRun& run, const char* name, const std::string& path);

// Counts one listed file of database dbName and where its description came
// from, and logs it.
void NoteListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                    const DescriptionSource& source);

// Tells on the error output about a /DIR= or /DRIVE= filter that let no
// database through, once all entries were read.
void ReportUnmatchedFilters(const AreaxferRun& run);

// Writes the end-of-run summary to the error output (unless --quiet): the
// databases converted and skipped, the files listed, the descriptions from
// FILE_ID.DIZ, the archives not found, the DIR folder and the conference
// files updated.
void ShowRunSummary(const AreaxferRun& run);

// --- the dry run ---

// Prints the plan's first line and the settings file's warnings.
void PlanStart(const AreaxferRun& run);

// Prints the head of the plan: the conference files and what the run would
// do with them (after PrepareConferenceUpdate; in a map run, PlanMap has
// shown them conference by conference), the DIR folder and the
// scratch folder. With UseDIZ on, points TEMP at a private folder of the dry
// run's own (under the host's temporary folder, as an otherwise unused
// drive), removed by FinishRun, so that FILE_ID.DIZ texts are extracted
// without making TEMP. Returns an end with exit code 8 when the real run
// could not make TEMP, else one with 0.
RunEnd PlanConference(AreaxferRun& run);

// Prints the plan's lines of one conference's directory list file and
// download path list: whether each exists and what the run would do with it
// (ask, the answer of --answer, overwrite, or make it).
void PlanConferenceFiles(const AreaxferRun& run, const ConferenceUpdate& update);

// Prints the plan lines of a database that would be converted into
// conference (a list it names already gets no record or line); recordFits
// false when its directory list record would be refused. Returns false
// when its DIR file could not be created (the folder is missing): it is then
// counted as skipped.
bool PlanDatabase(AreaxferRun& run, ConferenceUpdate& conference, const char* name,
                  const char* description, const char* dirPath, const char* downloadPath,
                  bool recordFits);

// Prints the counts of the database planned last, with its record count.
void PlanDatabaseEnd(AreaxferRun& run, int32_t recordCount);

// Prints the plan's totals and the exit code the run would end with.
void PlanEnd(const AreaxferRun& run, int exitCode);

}  // namespace areaxfer
