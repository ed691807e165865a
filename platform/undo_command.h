// The undo journal as both programs use it: the start of a real run's
// journal, the line a dry run gives about it, and the --undo command.
#pragma once

#include <string>

#include "platform/undo_journal.h"

namespace platform {

// Exit codes of the journal and of --undo, the same in both programs.
inline constexpr int kExitJournalNotWritten = 20;  // the run did not start
inline constexpr int kExitNothingToUndo = 21;
inline constexpr int kExitChangedSinceRun = 22;  // nothing was put back
inline constexpr int kExitUndoFailed = 23;       // a file could not be put back

// Begins the journal of a real run of program in the working folder.
// Returns true, or false after a line on the error output that names the
// folder and --no-undo (the run must then end with kExitJournalNotWritten
// before it changes anything).
bool BeginRunJournal(UndoJournal& journal, const char* program);

// Notes a change as NoteChange does (nothing to note without a journal).
// Returns false after a line on the error output that names the file when
// the note could not be written: the run must not make the change.
bool JournalChange(UndoJournal* journal, UndoChange change, const char* dosPath,
                   int heldHandle = -1);

// Returns dosPath with its last component spelled as the existing host file
// of that name is (found without regard to case), or dosPath itself: a file
// the journal moved aside is made anew under the name it had.
std::string SameCaseDosPath(const char* dosPath);

// Before a run creates or replaces the file at dosPath with FileCreate
// (which never follows a link): notes it in journal, which moves an existing
// file aside. Returns the DOS path to create (spelled as the file moved aside
// was), dosPath itself when there is nothing to note (no journal, a link or
// no plain file there, which FileCreate refuses as ever), or "" after a line
// on the error output when the note could not be written.
std::string JournalNewFile(UndoJournal* journal, const char* dosPath);

// Writes the dry run's line on the error output: where the real run's
// journal would go, or that it keeps none (noUndo).
void TellPlannedJournal(bool noUndo);

// The --undo command of program: undoes its last run recorded in the working
// folder's journal (with force also over files changed since; with dryRun
// only telling what would be done). Writes what it did on the standard
// output and what stopped it on the error output. Returns 0, or
// kExitNothingToUndo, kExitChangedSinceRun or kExitUndoFailed.
int RunUndoCommand(const char* program, bool force, bool dryRun);

}  // namespace platform
