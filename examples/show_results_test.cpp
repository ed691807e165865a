// The demo's result reader on small files of known bytes: each field of a
// directory list record and of a USERS record lands in its column, the
// windows of text lines, and what it says about files it cannot show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/conference_update.h"
#include "platform/test_support.h"
#include "userxfer/user_record.h"

using namespace areaxfer;  // the test drives the program libraries directly
using namespace userxfer;

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// A drive C: in a scratch folder, on which show_results runs.
class ShowResults : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.env = {"SYSMIG_DRIVE_C=" + drive_.path(), "SYSMIG_CONSOLE=cp437"};
    return platform::testing::RunProcess(SHOW_RESULTS_PATH, args, options);
  }
  void Write(const std::string& name, const std::string& bytes) {
    WriteHostFile(drive_ / name, bytes);
  }
  TempDir drive_;
};

std::string Bytes(const DirListRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Returns a USERS record with the given name, city and security level; the
// rest is what no field of the table shows.
std::string User(const char* name, const char* city, uint8_t security) {
  PcbUserRecord record;
  std::memset(&record, 'x', sizeof record);
  std::memset(record.name, ' ', sizeof record.name);
  std::memcpy(record.name, name, std::min(std::strlen(name), sizeof record.name));
  std::memset(record.city, ' ', sizeof record.city);
  std::memcpy(record.city, city, std::min(std::strlen(city), sizeof record.city));
  record.securityLevel = security;
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST_F(ShowResults, DirListRecordsFromTheFirstAskedInColumnsAsWideAsTheirTexts) {
  // The second record fills both path fields; its description holds a
  // CP437 letter and a control character.
  Write("DIR.LST",
        Bytes(FormatDirListRecord("C:\\PCB\\GEN\\OLD", "C:\\OLD\\", "Before the run", 1)) +
            Bytes(FormatDirListRecord("C:\\PCB\\GEN\\ABCDEFGHIJKLMNOPQRS",
                                      "D:\\A\\BBBBBBBBBBCCCCCCCCCCDDDDD",
                                      "Gr\x84"
                                      "\x07"
                                      "ss",
                                      0)) +
            Bytes(FormatDirListRecord("C:\\PCB\\GEN\\G", "C:\\G\\", "Games", 4)) +
            std::string(10, 'z'));
  ProcessResult result = Run({"dir-list", "C:\\DIR.LST", "2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "C:\\DIR.LST, records 2 to 3 of 3:\n"
            "   No.  DIR path                        Download path                   "
            "Description  Sort\n"
            "     2  C:\\PCB\\GEN\\ABCDEFGHIJKLMNOPQRS  D:\\A\\BBBBBBBBBBCCCCCCCCCCDDDDD  "
            "Gr\x84.ss          0\n"
            "     3  C:\\PCB\\GEN\\G                    C:\\G\\                           "
            "Games           4\n"
            "  (and 10 bytes after the last whole record)\n");

  result = Run({"dir-list", "C:\\DIR.LST"});
  EXPECT_NE(result.out.find("records 1 to 3 of 3:\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("     1  C:\\PCB\\GEN\\OLD "), std::string::npos) << result.out;

  result = Run({"dir-list", "C:\\DIR.LST", "4"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "C:\\DIR.LST: no record from record 4 on (3 records)\n"
            "  (and 10 bytes after the last whole record)\n");
}

TEST_F(ShowResults, UsersByNumberWithNameCityAndSecurity) {
  Write("USERS", User("HAROLD LINDQVIST", "TURKU, FI", 110) +
                     User("ABCDEFGHIJKLMNOPQRSTUVWXY", "SAN DIEGO, CA", 255) + User("", "", 0) +
                     std::string(399, '\0'));
  ProcessResult result = Run({"users", "C:\\USERS"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "C:\\USERS, 3 users:\n"
            "    No.  Name                       City                      Security\n"
            "      1  HAROLD LINDQVIST           TURKU, FI                      110\n"
            "      2  ABCDEFGHIJKLMNOPQRSTUVWXY  SAN DIEGO, CA                  255\n"
            "      3                                                              0\n"
            "  (and 399 bytes after the last whole record)\n");

  Write("EMPTY", "");
  result = Run({"users", "C:\\EMPTY"});
  EXPECT_EQ(result.out,
            "C:\\EMPTY, 0 users:\n"
            "    No.  Name                       City                      Security\n");
}

TEST_F(ShowResults, LinesWindowsWithoutLineEndsAndTrailingBlanks) {
  // CR LF and LF line ends, an empty line, trailing blanks, a control
  // character, and a last line without an end.
  Write("DLPATH.LST", "C:\\ONE\\   \r\n\r\nC:\\T\x1bW\\\nC:\\FOUR\\");
  struct Case {
    std::vector<std::string> window;
    std::string expected;
  } cases[] = {
      {{"1", "2"}, "C:\\DLPATH.LST, lines 1 to 2 of 4:\n  C:\\ONE\\\n\n"},
      {{"2"}, "C:\\DLPATH.LST, lines 2 to 4 of 4:\n\n  C:\\T.W\\\n  C:\\FOUR\\\n"},
      {{"4", "9"}, "C:\\DLPATH.LST, lines 4 to 4 of 4:\n  C:\\FOUR\\\n"},
      {{"5"}, "C:\\DLPATH.LST: no line from line 5 on (4 lines)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"lines", "C:\\DLPATH.LST"};
    args.insert(args.end(), c.window.begin(), c.window.end());
    SCOPED_TRACE(args[2]);
    ProcessResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
}

TEST_F(ShowResults, FilesItCannotReadAndWrongCommandLines) {
  ProcessResult result = Run({"users", "C:\\NOPE"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "C:\\NOPE: cannot be opened (DOS error 2)\n");
  // A folder is no file to show.
  Write("FOLDER/INSIDE", "");
  result = Run({"lines", "C:\\FOLDER", "1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "C:\\FOLDER: cannot be opened (DOS error 5)\n");

  Write("DIR.LST", "");
  const std::vector<std::string> wrong[] = {
      {},
      {"bogus", "C:\\DIR.LST"},
      {"lines", "C:\\DIR.LST"},
      {"lines", "C:\\DIR.LST", "0"},
      {"lines", "C:\\DIR.LST", "1", "0"},
      {"lines", "C:\\DIR.LST", "1x"},
      {"dir-list", "C:\\DIR.LST", "-1"},
      {"dir-list", "C:\\DIR.LST", "1", "2"},
      {"users"},
  };
  for (const std::vector<std::string>& args : wrong) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0] + " " + std::to_string(args.size()));
    result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out.rfind("usage: show_results lines", 0), 0u) << result.out;
  }
}

}  // namespace
