// One AREAXFER run's state: made once by the run function and passed by
// reference to every step of the conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areaxfer/area_map.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/dos_names.h"
#include "areaxfer/reflow.h"
#include "areaxfer/run_counts.h"
#include "areaxfer/run_log.h"
#include "platform/block_writer.h"
#include "platform/private_folder.h"
#include "platform/undo_journal.h"

namespace areaxfer {

// Size of LoadBuffer and DescriptionText; a description keeps at most 2047
// characters and a terminator.
inline constexpr std::size_t kDescriptionBufferSize = 2048;

// The open DIR file and its block (platform/block_writer.h), reused for
// every database. The block holds whole lines only, so that writing it at
// any moment leaves whole listed files in the DIR file; after a failed write
// the rest of the file's bytes are dropped.
struct DirWriter : platform::BlockWriter {
  DirWriter() { handle = -1; }   // -1 between databases
  bool failed = false;           // a write to it failed
  int32_t listed = 0;            // files whose lines went into this DIR file
  char path[kDirPathSize] = {};  // its DOS path
  std::vector<int> held;         // the DIR files written, kept open (locked) to the run's end
};

// The conversion's progress and its outcome so far.
struct ConversionProgress {
  int16_t qualifying = 0;             // databases that qualified so far (for Limit)
  bool terminal = false;              // standard output is a terminal: show percentages
  uint32_t lastTick = 0;              // BIOS tick of the last progress look
  bool failed = false;                // a DIR file or record was not written: exit 5 at the end
  char failureText[160] = {};         // shown again after the closing box
  std::vector<std::string> dirNames;  // DIR file names used so far, in capitals
};

// One conference of a map run: its files and what was added to them.
struct MapConference {
  ConferenceUpdate update;        // its directory list and download paths
  int32_t dirListRecords = 0;     // directory list records written (in a dry run, that would be)
  int32_t downloadPathLines = 0;  // download path lines appended
};

// The map of a run with --map: the rules and every conference they name,
// in conference order.
struct MapRun {
  bool active = false;  // the run converts by a map
  AreaMap map;
  std::vector<MapConference> conferences;
};

// Everything one run works with.
struct AreaxferRun {
  ConverterSettings settings{};
  ConferenceUpdate conference;                        // the directory list and download paths
  DirWriter dir;                                      // the DIR file being written
  bool scratchSetUp = false;                          // SetUpScratchDirectory was called
  bool outputsChecked = false;                        // CheckOutputsAgainstInputs ran
  char loadBuffer[kDescriptionBufferSize] = {};       // FILE_ID.DIZ texts, long descriptions
  char descriptionText[kDescriptionBufferSize] = {};  // the description being listed
  LineCutter lines;                                   // where that description's cutting stands
  ConversionProgress progress;
  RunEnd end;                                 // set by the step that ends the run early
  RunOptions options;                         // the long options
  platform::PrivateFolder dryRunScratch;      // a dry run's private scratch folder
  RunCounts counts;                           // for the dry-run plan and the summary
  std::vector<std::string> settingsWarnings;  // lines of SYSMIG.INI read otherwise than they look
  RunLog log;                                 // --log FILE
  MapRun map;                                 // with --map: where each database goes
  platform::UndoJournal undo;                 // a real run's journal (not with --no-undo)
};

}  // namespace areaxfer
