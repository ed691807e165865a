// Shows what the converters wrote, readably, for the demo:
//   show_results lines <DOS path> <first> [<count>]
//       text lines first to first+count-1 (1-based; all from first when no
//       count), without their line ends and trailing blanks
//   show_results dir-list <DOS path> [<first>]
//       the directory list records from record first (1-based) on: DIR
//       path, download path, description and sort value
//   show_results users <DOS path>
//       every USERS record: user number, name, city, security level
// Paths are DOS paths (SYSMIG_DRIVE_X maps the drives). Text is CP437 and
// written through the console, as the converters write theirs; control
// characters show as '.'. Exit code 0, 1 when the file cannot be read, 2
// for a wrong command line.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "areaxfer/conference_update.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "userxfer/user_record.h"

using areaxfer::DirListRecord;
using userxfer::PcbUserRecord;

namespace {

// Returns the whole file at dosPath in *bytes; false (with a message) when
// it cannot be opened or read.
bool ReadWholeFile(const char* dosPath, std::string* bytes) {
  const int handle = platform::FileOpenRegular(dosPath);
  if (handle < 0) {
    platform::ConsolePrintf("%s: cannot be opened (DOS error %d)\n", dosPath,
                            platform::LastDosError().code);
    return false;
  }
  bytes->clear();
  char block[65536];
  long got;
  while ((got = platform::FileRead(handle, block, sizeof block)) > 0) bytes->append(block, got);
  platform::FileClose(handle);
  if (got < 0) {
    platform::ConsolePrintf("%s: cannot be read (DOS error %d)\n", dosPath,
                            platform::LastDosError().code);
    return false;
  }
  return true;
}

// Returns text with control characters as '.' and trailing blanks cut.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  }
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

// Returns a fixed-width field as shown: padding blanks cut.
std::string Field(const char* field, std::size_t width) {
  return Shown(std::string_view(field, width));
}

// Returns the positive number in text, or 0 when it is not one.
long Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 ? value : 0;
}

// Prints the note on bytes after the last whole record, when there are any.
void ShowPartialRecord(std::size_t size, std::size_t recordSize) {
  if (size % recordSize != 0) {
    platform::ConsolePrintf("  (and %zu bytes after the last whole record)\n", size % recordSize);
  }
}

// Prints lines first to first+count-1 of the file (count 0: to its end).
// Returns the exit code.
int ShowLines(const char* dosPath, long first, long count) {
  std::string bytes;
  if (!ReadWholeFile(dosPath, &bytes)) return 1;
  // Lines end in CR LF or LF; a last line without an end counts too.
  long total = 0;
  std::string shown;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    ++total;
    if (total >= first && (count == 0 || total < first + count)) {
      const std::string line = Shown(std::string_view(bytes).substr(start, stop - start));
      shown += (line.empty() ? "" : "  ") + line + "\n";
    }
    start = end + 1;
  }
  const long last = count == 0 ? total : std::min(total, first + count - 1);
  if (first > last) {
    platform::ConsolePrintf("%s: no line from line %ld on (%ld lines)\n", dosPath, first, total);
  } else {
    platform::ConsolePrintf("%s, lines %ld to %ld of %ld:\n", dosPath, first, last, total);
  }
  platform::ConsoleWrite(shown.data(), shown.size());
  return 0;
}

// Prints the directory list records from first on. Returns the exit code.
int ShowDirList(const char* dosPath, long first) {
  std::string bytes;
  if (!ReadWholeFile(dosPath, &bytes)) return 1;
  const long total = static_cast<long>(bytes.size() / sizeof(DirListRecord));
  if (first > total) {
    platform::ConsolePrintf("%s: no record from record %ld on (%ld records)\n", dosPath, first,
                            total);
  } else {
    platform::ConsolePrintf("%s, records %ld to %ld of %ld:\n", dosPath, first, total, total);
    // Each column as wide as its longest text, so the table fits the
    // screen when the paths are short.
    struct Row {
      std::string dirPath, downloadPath, description;
      int sortValue;
    };
    std::vector<Row> rows;
    int widths[3] = {8, 13, 11};  // the headings
    for (long n = first; n <= total; ++n) {
      DirListRecord record;
      std::memcpy(&record, bytes.data() + (n - 1) * sizeof record, sizeof record);
      rows.push_back({Field(record.dirFilePath, sizeof record.dirFilePath),
                      Field(record.downloadPath, sizeof record.downloadPath),
                      Field(record.description, sizeof record.description), record.sortValue});
      const Row& row = rows.back();
      widths[0] = std::max(widths[0], static_cast<int>(row.dirPath.size()));
      widths[1] = std::max(widths[1], static_cast<int>(row.downloadPath.size()));
      widths[2] = std::max(widths[2], static_cast<int>(row.description.size()));
    }
    platform::ConsolePrintf("  %4s  %-*s  %-*s  %-*s  %s\n", "No.", widths[0], "DIR path",
                            widths[1], "Download path", widths[2], "Description", "Sort");
    long n = first;
    for (const Row& row : rows) {
      platform::ConsolePrintf("  %4ld  %-*s  %-*s  %-*s  %4d\n", n++, widths[0],
                              row.dirPath.c_str(), widths[1], row.downloadPath.c_str(), widths[2],
                              row.description.c_str(), row.sortValue);
    }
  }
  ShowPartialRecord(bytes.size(), sizeof(DirListRecord));
  return 0;
}

// Prints every USERS record. Returns the exit code.
int ShowUsers(const char* dosPath) {
  std::string bytes;
  if (!ReadWholeFile(dosPath, &bytes)) return 1;
  const long total = static_cast<long>(bytes.size() / sizeof(PcbUserRecord));
  platform::ConsolePrintf("%s, %ld users:\n", dosPath, total);
  platform::ConsolePrintf("  %5s  %-25s  %-24s  %s\n", "No.", "Name", "City", "Security");
  for (long n = 1; n <= total; ++n) {
    PcbUserRecord record;
    std::memcpy(&record, bytes.data() + (n - 1) * sizeof record, sizeof record);
    platform::ConsolePrintf("  %5ld  %-25s  %-24s  %8d\n", n,
                            Field(record.name, sizeof record.name).c_str(),
                            Field(record.city, sizeof record.city).c_str(), record.securityLevel);
  }
  ShowPartialRecord(bytes.size(), sizeof(PcbUserRecord));
  return 0;
}

// Prints the command lines. Returns 2.
int Usage() {
  platform::ConsoleWrite(
      "usage: show_results lines <DOS path> <first> [<count>]\n"
      "       show_results dir-list <DOS path> [<first>]\n"
      "       show_results users <DOS path>\n");
  return 2;
}

// Runs the command line's command. Returns the exit code.
int Run(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "lines" && (argc == 4 || argc == 5)) {
    const long first = Number(argv[3]);
    const long count = argc == 5 ? Number(argv[4]) : 0;
    if (first == 0 || (argc == 5 && count == 0)) return Usage();
    return ShowLines(argv[2], first, count);
  }
  if (command == "dir-list" && (argc == 3 || argc == 4)) {
    const long first = argc == 4 ? Number(argv[3]) : 1;
    if (first == 0) return Usage();
    return ShowDirList(argv[2], first);
  }
  if (command == "users" && argc == 3) return ShowUsers(argv[2]);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  const int status = Run(argc, argv);
  platform::ConsoleFlush();
  return status;
}
