// The undo journal over POSIX calls. The journal and entry folders are
// opened with O_NOFOLLOW and used through their descriptors; each note is
// written before the change it announces, and one that keeps bytes (an old
// length, a file moved aside) is flushed to the disk first.
#include "platform/undo_journal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/dos_path.h"
#include "platform/journal_files.h"
#include "platform/private_folder.h"
#include "platform/system.h"

namespace platform {

using namespace journal_files;  // the journal's file helpers

std::string JournalDigest(const std::string& bytes) { return DigestText(bytes); }

std::string UndoJournalFolder() {
  char buffer[4096];
  const std::string folder = getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
  return folder + (folder.back() == '/' ? "" : "/") + kUndoFolderName;
}

UndoJournal::~UndoJournal() {
  if (manifest_ >= 0) close(manifest_);
  if (folder_ >= 0) close(folder_);
  if (journal_ >= 0) close(journal_);
}

bool UndoJournal::Begin(const std::string& journalHost, const std::string& program,
                        std::string* error) {
  struct stat before;
  const bool existed = lstat(journalHost.c_str(), &before) == 0;
  const int journal = OpenOrMakeFolder(AT_FDCWD, journalHost.c_str());
  if (journal < 0) {
    *error = SystemError("the undo journal " + journalHost + " cannot be written");
    return false;
  }
  std::string name = EntryName(program);
  int folder = -1;
  for (int attempt = 0; attempt < 100 && folder < 0; ++attempt) {
    const std::string tried = attempt == 0 ? name : name + "-" + std::to_string(attempt);
    if (mkdirat(journal, tried.c_str(), kPrivateMode) == 0) {
      folder = openat(journal, tried.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      name = tried;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (folder < 0) {
    *error = SystemError("the undo journal " + journalHost + " cannot be written");
    close(journal);
    if (!existed) rmdir(journalHost.c_str());
    return false;
  }
  journal_ = journal;
  madeJournal_ = !existed;
  folder_ = folder;
  entryName_ = name;
  manifest_ = openat(folder_, kManifestName,
                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  entryPath_ = journalHost + "/" + name;
  // Flushed with the first note that keeps bytes; before it the entry
  // holds nothing to put back.
  if (manifest_ < 0 || !Note(std::string(kHeader) + "\nprogram " + program, false)) {
    *error = SystemError("the undo journal " + journalHost + " cannot be written");
    if (manifest_ >= 0) close(manifest_);
    manifest_ = -1;
    RemoveEntry();
    entryPath_.clear();
    return false;
  }
  return true;
}

void UndoJournal::RemoveEntry() {
  if (folder_ >= 0) {
    for (const std::string& name : FolderEntryNames(folder_)) unlinkat(folder_, name.c_str(), 0);
    close(folder_);
    folder_ = -1;
  }
  if (journal_ >= 0) {
    unlinkat(journal_, entryName_.c_str(), AT_REMOVEDIR);
    close(journal_);
    journal_ = -1;
  }
  // Only an empty folder goes; another run's entries keep it.
  if (madeJournal_) rmdir(entryPath_.substr(0, entryPath_.rfind('/')).c_str());
}

bool UndoJournal::Note(const std::string& line, bool flush) {
  const std::string text = line + "\n";
  const off_t before = lseek(manifest_, 0, SEEK_END);
  if (before >= 0 && WriteAll(manifest_, text.data(), text.size()) &&
      (!flush || fdatasync(manifest_) == 0)) {
    return true;
  }
  // A note written in part (a full disk) must not name a path cut short.
  if (before >= 0 && ftruncate(manifest_, before) == 0) fdatasync(manifest_);
  return false;
}

bool UndoJournal::Noted(const std::string& hostPath) const {
  return std::any_of(noted_.begin(), noted_.end(),
                     [&](const NotedFile& file) { return file.path == hostPath; });
}

bool UndoJournal::NothingToUndo() const {
  return std::all_of(noted_.begin(), noted_.end(), [&](const NotedFile& file) {
    struct stat info;
    if (file.verb == "create") return lstat(file.path.c_str(), &info) != 0;
    if (file.verb == "append") {
      return stat(file.path.c_str(), &info) == 0 && info.st_size == file.oldLength;
    }
    // Noted, but the file was never moved or copied aside.
    return fstatat(folder_, file.saved.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0;
  });
}

std::string UndoJournal::NextSavedName() {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", ++saved_);
  return name;
}

bool UndoJournal::WillCreate(const std::string& hostPath) {
  if (!active()) return false;
  if (Noted(hostPath)) return true;
  // A file that is there after all is kept as a replaced one.
  struct stat info;
  if (lstat(hostPath.c_str(), &info) == 0) return WillReplace(hostPath);
  noted_.push_back({"create", hostPath, 0, ""});
  // Written ahead, but not flushed on its own: a flush here would write
  // every output made so far to the disk. A file system that orders data
  // before the metadata after it (ext4's default) keeps the note before
  // the file it announces; a lost one costs only a new file left in place.
  return Note("create " + EscapePath(hostPath), false);
}

bool UndoJournal::WillAppend(const std::string& hostPath) {
  if (!active()) return false;
  if (Noted(hostPath)) return true;
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    return WillCreate(hostPath);
  }
  if (!S_ISREG(info.st_mode)) return false;
  noted_.push_back({"append", hostPath, static_cast<long long>(info.st_size), ""});
  return Note("append " + std::to_string(static_cast<long long>(info.st_size)) + " " +
              EscapePath(hostPath));
}

bool UndoJournal::WillReplace(const std::string& hostPath) { return Save(hostPath, false, -1); }

bool UndoJournal::WillRewrite(const std::string& hostPath, int heldHandle) {
  return Save(hostPath, true, heldHandle);
}

bool UndoJournal::Save(const std::string& hostPath, bool inPlace, int heldHandle) {
  if (!active()) return false;
  if (Noted(hostPath)) return true;
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    return WillCreate(hostPath);
  }
  const bool link = S_ISLNK(info.st_mode);
  if (!link && !S_ISREG(info.st_mode)) return false;
  // A link, and a file the run rewrites through its open handle, keep their
  // place: their bytes are copied, and undo writes them back through them.
  const bool copy = link || inPlace;
  const std::string saved = NextSavedName();
  const char* verb = copy ? "copy" : "replace";
  if (!Note(std::string(verb) + " " + saved + " " + EscapePath(hostPath))) return false;
  noted_.push_back({verb, hostPath, 0, saved});
  if (!copy) {
    if (renameat(AT_FDCWD, hostPath.c_str(), folder_, saved.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
  }
  // A link keeps its place (the run writes through it); a file on another
  // file system is copied, then removed so the run makes a new one. The
  // copy takes its saved name only once it is whole: a run killed while
  // copying has changed nothing, and undo finds no saved file to put back.
  const std::string part = saved + ".part";
  // Read through the run's own handle when it holds one: closing another
  // descriptor of the file would drop the run's record lock on it.
  const int from =
      heldHandle >= 0 ? heldHandle : open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (from < 0) return false;
  const int to =
      openat(folder_, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool copied = to >= 0 && CopyOpenFile(from, to);
  if (from != heldHandle) close(from);
  if (to >= 0) close(to);
  if (!copied || renameat(folder_, part.c_str(), folder_, saved.c_str()) != 0) {
    unlinkat(folder_, part.c_str(), 0);
    return false;
  }
  return copy || unlink(hostPath.c_str()) == 0;
}

bool UndoJournal::Finish() {
  if (!active()) return false;
  if (NothingToUndo()) {
    close(manifest_);
    manifest_ = -1;
    RemoveEntry();
    return true;
  }
  // The outputs are digested side by side, a few threads at a time: a run
  // of many large DIR files costs the time of its largest few.
  std::vector<std::string> states(noted_.size());
  const std::size_t threads = std::min<std::size_t>(
      {noted_.size(), std::max(1u, std::thread::hardware_concurrency()), std::size_t{8}});
  std::atomic<std::size_t> next = 0;
  const auto digestSome = [&] {
    for (std::size_t i; (i = next++) < noted_.size();) states[i] = SizeAndDigest(noted_[i].path);
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(digestSome);
  digestSome();
  for (std::thread& helper : helpers) helper.join();
  // One write for all of them.
  std::string lines;
  for (std::size_t i = 0; i < noted_.size(); ++i) {
    lines += "final " + (states[i] == "-" ? std::string("- -") : states[i]) + " " +
             EscapePath(noted_[i].path) + "\n";
  }
  // Not flushed either: an entry without its finals is still undone, only
  // without the look for files changed since.
  const bool written = Note(lines + "complete", false);
  close(manifest_);
  manifest_ = -1;
  kept_ = true;
  return written;
}

namespace {

// One line of a manifest that names a file.
struct ManifestStep {
  std::string verb;   // append, create, replace, copy
  std::string value;  // old length or saved name
  std::string path;
};

// One file as the run left it.
struct FinalState {
  std::string size;  // "-" when it was not there
  std::string digest;
  std::string path;
};

struct Manifest {
  std::string program;
  std::vector<ManifestStep> steps;
  std::vector<FinalState> finals;
  bool undone = false;
  bool valid = false;
};

Manifest ParseManifest(const std::string& text) {
  Manifest manifest;
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return manifest;
  // Only whole lines count: a last line without its line break was cut
  // short by a power cut and names nothing for sure.
  const std::size_t whole = text.rfind('\n');
  lines.str(text.substr(0, whole == std::string::npos ? 0 : whole + 1));
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.rfind("program ", 0) == 0) {
      manifest.program = line.substr(8);
    } else if (line == "undone") {
      manifest.undone = true;
    } else if (line == "complete") {
    } else if (line.rfind("create ", 0) == 0) {
      manifest.steps.push_back({"create", "", UnescapePath(line.substr(7))});
    } else if (line.rfind("final ", 0) == 0) {
      std::istringstream words(line.substr(6));
      FinalState state;
      words >> state.size >> state.digest;
      std::getline(words, state.path);
      if (!state.path.empty() && state.path[0] == ' ') state.path.erase(0, 1);
      state.path = UnescapePath(state.path);
      manifest.finals.push_back(state);
    } else {
      const std::size_t first = line.find(' ');
      const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
      if (second == std::string::npos) return manifest;  // a torn last line
      manifest.steps.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                                UnescapePath(line.substr(second + 1))});
    }
  }
  manifest.valid = true;
  return manifest;
}

// Returns the entry names of the journal open at handle, newest first.
std::vector<std::string> EntriesNewestFirst(int handle) {
  std::vector<std::string> names = FolderEntryNames(handle);
  // Names begin with the time; a number after the process number orders
  // two entries of one second and process.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

std::string StatusOf(const FinalState& state) { return SizeAndDigest(state.path); }

// Writes bytes as the whole of the file at path: through a link when one
// stands there, else as a new file.
bool WriteBack(const std::string& path, const std::string& bytes, bool throughLink) {
  if (!throughLink) unlink(path.c_str());
  const int handle =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW),
           0644);
  if (handle < 0) return false;
  const bool written = WriteAll(handle, bytes.data(), bytes.size()) && fdatasync(handle) == 0;
  close(handle);
  return written;
}

bool RestoreStep(int entry, const ManifestStep& step, std::vector<std::string>& lines) {
  if (step.verb == "append") {
    const int handle = open(step.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    const bool cut = handle >= 0 && ftruncate(handle, std::stoll(step.value)) == 0;
    if (handle >= 0) close(handle);
    lines.push_back((cut ? "cut back to " + step.value + " bytes: " : "could not cut back: ") +
                    step.path);
    return cut;
  }
  if (step.verb == "create") {
    struct stat info;
    if (lstat(step.path.c_str(), &info) != 0) return true;
    const bool removed = unlink(step.path.c_str()) == 0;
    lines.push_back((removed ? "removed: " : "could not remove: ") + step.path);
    return removed;
  }
  struct stat info;
  if (fstatat(entry, step.value.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // Noted, then stopped before the file was moved: it is still in place.
    return true;
  }
  bool restored = false;
  if (step.verb == "replace" &&
      renameat(entry, step.value.c_str(), AT_FDCWD, step.path.c_str()) == 0) {
    restored = true;
  } else {
    std::string bytes;
    restored = ReadWhole(entry, step.value, O_NOFOLLOW, &bytes) &&
               WriteBack(step.path, bytes, step.verb == "copy");
  }
  lines.push_back((restored ? "restored: " : "could not restore: ") + step.path);
  return restored;
}

}  // namespace

UndoOutcome UndoLastRun(const std::string& journalHost, const std::string& program, bool force,
                        bool dryRun) {
  UndoOutcome outcome;
  const int journal = open(journalHost.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (journal < 0) return outcome;
  for (const std::string& name : EntriesNewestFirst(journal)) {
    const int entry =
        openat(journal, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) continue;
    struct stat info;
    std::string text;
    if (fstatat(entry, kManifestName, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_size > kMaxManifestBytes || !ReadWhole(entry, kManifestName, O_NOFOLLOW, &text)) {
      close(entry);
      continue;
    }
    const Manifest manifest = ParseManifest(text);
    // An entry without a step is a run killed before its first change.
    if (!manifest.valid || manifest.program != program || manifest.undone ||
        manifest.steps.empty()) {
      close(entry);
      continue;
    }
    outcome.entry = journalHost + "/" + name;
    for (const FinalState& state : manifest.finals) {
      const std::string now = StatusOf(state);
      const std::string then = state.size == "-" ? "-" : state.size + " " + state.digest;
      if (now != then) outcome.lines.push_back("changed since the run: " + state.path);
    }
    if (!outcome.lines.empty() && !force) {
      outcome.status = UndoOutcome::Status::kChanged;
      close(entry);
      close(journal);
      return outcome;
    }
    outcome.lines.clear();
    outcome.status = UndoOutcome::Status::kUndone;
    for (auto step = manifest.steps.rbegin(); step != manifest.steps.rend(); ++step) {
      if (dryRun) {
        const char* what = step->verb == "append"   ? "would cut back to "
                           : step->verb == "create" ? "would remove: "
                                                    : "would restore: ";
        outcome.lines.push_back(step->verb == "append"
                                    ? std::string(what) + step->value + " bytes: " + step->path
                                    : what + step->path);
        continue;
      }
      if (!RestoreStep(entry, *step, outcome.lines)) outcome.status = UndoOutcome::Status::kFailed;
    }
    if (!dryRun && outcome.status == UndoOutcome::Status::kUndone) {
      const int handle = openat(entry, kManifestName, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
      if (handle < 0 || !WriteAll(handle, "undone\n", 7) || fdatasync(handle) != 0)
        outcome.status = UndoOutcome::Status::kFailed;
      if (handle >= 0) close(handle);
    }
    close(entry);
    close(journal);
    return outcome;
  }
  close(journal);
  return outcome;
}

}  // namespace platform

namespace platform {

bool NoteChange(UndoJournal& journal, UndoChange change, const char* dosPath, int heldHandle) {
  if (!journal.active()) return true;
  std::string hostPath;
  if (MapDosPath(dosPath, &hostPath) != 0) return true;
  switch (change) {
    case UndoChange::kAppend: return journal.WillAppend(hostPath);
    case UndoChange::kReplace: return journal.WillReplace(hostPath);
    case UndoChange::kRewrite: return journal.WillRewrite(hostPath, heldHandle);
    case UndoChange::kCreate: return journal.WillCreate(hostPath);
  }
  return false;
}

}  // namespace platform
