// The programs' share of the undo journal. Host paths are written as they
// are (standard output untranslated), since they name host files.
#include "platform/undo_command.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace platform {

namespace {

// Turns the undo journal's results into messages and exit codes for command-line programs. A real
// run calls BeginRunJournal first, then JournalNewFile or JournalChange ahead of a change, and
// must not make that change when they report failure. RunUndoCommand has UndoLastRun do the work
// and puts its outcome into words. What was done goes to the standard output, flushed line by
// line; refusals and failures go to the error output.
void Out(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Returns text with every control character as '?', for a message line.
std::string Printable(const char* text) {
  std::string shown = text;
  for (char& c : shown) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would turn
    // into '?' too. "A\nB" becomes "A?B".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace

bool JournalChange(UndoJournal* journal, UndoChange change, const char* dosPath, int heldHandle) {
  // True means that the change may go ahead; NoteChange also returns it for an inactive journal or
  // a path that maps to no host file.
  if (journal == nullptr || NoteChange(*journal, change, dosPath, heldHandle)) return true;
  ErrorLine("the undo journal %s cannot be written: %s was not changed",
            journal->entryPath().c_str(), Printable(dosPath).c_str());
  return false;
}

std::string SameCaseDosPath(const char* dosPath) {
  std::string hostPath;
  const std::string path = dosPath;
  if (MapDosPath(dosPath, &hostPath) != 0) return path;
  // The colon counts as a separator, so "Q:NAME" has the last component "NAME".
  const std::size_t dosCut = path.find_last_of("\\/:");
  const std::size_t hostCut = hostPath.find_last_of('/');
  const std::string dosName = dosCut == std::string::npos ? path : path.substr(dosCut + 1);
  const std::string hostName =
      hostCut == std::string::npos ? hostPath : hostPath.substr(hostCut + 1);
  // Names of different length differ in more than case, so the given path stands; so does one that
  // ends in a separator.
  if (dosName.empty() || hostName == dosName || hostName.size() != dosName.size()) return path;
  return path.substr(0, path.size() - dosName.size()) + hostName;
}

std::string JournalNewFile(UndoJournal* journal, const char* dosPath) {
  if (journal == nullptr || !journal->active() || IsLink(dosPath) ||
      (PathExists(dosPath) && !IsRegularFile(dosPath))) {
    return dosPath;
  }
  // The spelling must be looked up before the note, which moves the file aside and leaves no name
  // to find.
  const std::string path = SameCaseDosPath(dosPath);
  return JournalChange(journal, UndoChange::kReplace, path.c_str()) ? path : std::string();
}

bool BeginRunJournal(UndoJournal& journal, const char* program) {
  std::string error;
  if (journal.Begin(UndoJournalFolder(), program, &error)) return true;
  ErrorLine("%s; the run did not start and changed nothing (--no-undo runs without a journal)",
            error.c_str());
  return false;
}

void TellPlannedJournal(bool noUndo) {
  if (noUndo) {
    ErrorLine("the real run would keep no undo journal (--no-undo)");
  } else {
    ErrorLine("the real run would keep its undo journal in %s", UndoJournalFolder().c_str());
  }
}

int RunUndoCommand(const char* program, bool force, bool dryRun) {
  const std::string folder = UndoJournalFolder();
  const UndoOutcome outcome = UndoLastRun(folder, program, force, dryRun);
  switch (outcome.status) {
    case UndoOutcome::Status::kNothingToUndo:
      ErrorLine("nothing to undo: no run of %s in %s is left to put back", program, folder.c_str());
      return kExitNothingToUndo;
    // Comes only without force, and in a dry run as well.
    case UndoOutcome::Status::kChanged:
      for (const std::string& line : outcome.lines) ErrorLine("%s", line.c_str());
      ErrorLine(
          "nothing was put back: the files above changed since the run of %s (--undo --force "
          "puts them back anyway)",
          outcome.entry.c_str());
      return kExitChangedSinceRun;
    case UndoOutcome::Status::kUndone:
    case UndoOutcome::Status::kFailed: break;
  }
  Out(std::string(dryRun ? "Would undo the run of " : "Undoing the run of ") + outcome.entry);
  for (const std::string& line : outcome.lines) Out("  " + line);
  // Told after the lines, since some files may already have been put back.
  if (outcome.status == UndoOutcome::Status::kFailed) {
    ErrorLine("the run of %s was not put back completely: see the lines above",
              outcome.entry.c_str());
    return kExitUndoFailed;
  }
  Out(dryRun ? "Nothing was changed (--dry-run)." : "The run is undone.");
  return 0;
}

}  // namespace platform
