// The dry-run plan of a map run: conference by conference, which databases
// go there under which DIR file name and what each question would do, and
// the databases no rule matches.
#pragma once

#include <vector>

#include "areaxfer/area_map.h"
#include "areaxfer/map_run.h"
#include "areaxfer/run_state.h"

namespace areaxfer {

// Prints the map part of the plan (after PrepareMapConferences) for the
// databases SurveyDatabases gave.
void PlanMap(const AreaxferRun& run, const std::vector<SurveyedDatabase>& databases);

// Prints the plan line that names the conference and the map line of a
// database to be converted.
void PlanMappedDatabase(const AreaRule& rule);

}  // namespace areaxfer
