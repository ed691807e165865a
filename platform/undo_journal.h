// The undo journal: before a run first changes or creates a file it writes
// down what undo needs (an appended file's old length, a replaced file moved
// aside, a created file's name), so that every run can be put back exactly,
// also after SIGKILL or a power cut.
//
// The journal is a folder (SYSMIG.UNDO in the working folder) with one
// entry folder per run, named by time, program and process number, holding
// a plain-text MANIFEST and the files moved aside (0001, 0002, ...):
//
//   sysmig undo journal 1
//   program <name>
//   append <old length> <path>        the run appends to path
//   create <path>                     path did not exist; undo removes it
//   replace <saved> <path>            path was moved to <saved>; undo moves it back
//   copy <saved> <path>               path is a link: its bytes were copied to <saved>
//   final <size> <digest> <path>      path as the run left it
//   complete                          the run ended (its finals are written)
//   undone                            undo has put this run back
//
// Paths are host paths, last on their line; '%' and line breaks in them are
// written as %25, %0A and %0D. The folders are made with mode 0700 (a
// replaced USERS holds passwords) and used through descriptors, never
// through a link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The journal folder's name inside the working folder.
inline constexpr char kUndoFolderName[] = "SYSMIG.UNDO";

// Returns the host path of the journal folder in the working folder.
std::string UndoJournalFolder();

// One run's journal entry while the run goes on.
class UndoJournal {
 public:
  UndoJournal() = default;
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;
  ~UndoJournal();

  // Makes the run's entry inside the journal folder journalHost (made when
  // missing) for program. Returns true, or false with *error saying why (the
  // folder named) when the journal cannot be written.
  bool Begin(const std::string& journalHost, const std::string& program, std::string* error);

  // Returns true from a successful Begin until Finish.
  bool active() const { return manifest_ >= 0; }

  // Returns the host path of the run's entry folder ("" before Begin).
  const std::string& entryPath() const { return entryPath_; }

  // Before the run appends to hostPath: notes its length (through a link),
  // or that it is created when missing. Returns false when the note could not
  // be written (the run must not go on).
  bool WillAppend(const std::string& hostPath);

  // Before the run replaces hostPath with a new file: moves the file into the
  // entry (a copy of its bytes when it is a link, which the run then writes
  // through, or when it lies on another file system), or notes that it is
  // created when missing. Returns false when that failed.
  bool WillReplace(const std::string& hostPath);

  // Before the run rewrites hostPath in place (through a handle it holds
  // open, or a link): copies its bytes into the entry, which undo writes
  // back through the path; notes that it is created when missing. Returns
  // false when that failed.
  // heldHandle, when not -1, is the run's open handle of it, read instead
  // of opening the file again.
  bool WillRewrite(const std::string& hostPath, int heldHandle = -1);

  // Before the run creates hostPath, which is not there: notes it.
  bool WillCreate(const std::string& hostPath);

  // Notes the size and digest of every file noted so far, as the run leaves
  // them, and that the run ended; an entry that holds nothing to undo (every
  // file noted as it was: not created, not moved aside, not grown) is removed
  // instead, with the journal folder when Begin made it and it is empty.
  // Ends the journal (active() is false after it; a second call does
  // nothing). Returns false when the notes could not be written.
  bool Finish();

  // Returns true when Finish kept the entry (the run changed files).
  bool kept() const { return kept_; }

 private:
  // Saves hostPath for undo: moved aside, or copied when inPlace or a link.
  bool Save(const std::string& hostPath, bool inPlace, int heldHandle);

  // One file noted, with the note's verb (append, create, replace, copy).
  struct NotedFile {
    std::string verb;
    std::string path;
    long long oldLength = 0;  // append: the length before the run
    std::string saved;        // replace, copy: the saved file's name
  };

  bool Note(const std::string& line, bool flush = true);
  bool Noted(const std::string& hostPath) const;
  std::string NextSavedName();
  bool NothingToUndo() const;
  void RemoveEntry();

  int journal_ = -1;   // the journal folder
  int folder_ = -1;    // the entry folder
  int manifest_ = -1;  // its MANIFEST, open for appending
  int saved_ = 0;      // files saved so far
  bool madeJournal_ = false;
  bool kept_ = false;
  std::string entryName_;
  std::string entryPath_;
  std::vector<NotedFile> noted_;  // every file noted, in order
};

// Which note a change needs (see UndoJournal).
enum class UndoChange {
  kAppend,   // the run appends to the file
  kReplace,  // the run puts a new file in its place
  kRewrite,  // the run rewrites it in place, through a handle it holds
  kCreate,   // the run makes a file that is not there
};

// Before a run changes the file at dosPath: notes the change in journal
// under the file's host path. Returns true when noted, or when there is
// nothing to note (journal not active: a run without one; a path that maps
// to no host file, which the change itself then fails on); false when the
// note could not be written, and the run must not make the change.
bool NoteChange(UndoJournal& journal, UndoChange change, const char* dosPath, int heldHandle = -1);

// What UndoLastRun did or found.
struct UndoOutcome {
  enum class Status {
    kUndone,         // the run was put back (or would be, in a dry run)
    kNothingToUndo,  // no run of the program is left to undo
    kChanged,        // files changed since the run: nothing restored
    kFailed,         // the journal could not be read, or a restore failed
  };
  Status status = Status::kNothingToUndo;
  std::string entry;               // the entry undone or looked at
  std::vector<std::string> lines;  // one line for each file restored, removed or changed
};

// Undoes the last run of program in the journal folder journalHost that is
// not undone yet: restores every file byte for byte, removes those the run
// created and marks the entry undone. A file whose size or digest differs
// from what the run left stops the undo before anything is restored unless
// force is set; dryRun says what would be done and changes nothing.
UndoOutcome UndoLastRun(const std::string& journalHost, const std::string& program, bool force,
                        bool dryRun);

// Returns the digest the journal keeps of bytes (16 hex digits): FNV-1a
// over eight lanes of 64-bit words, so that any one changed byte changes it.
std::string JournalDigest(const std::string& bytes);

}  // namespace platform
