/*
 * Checks the string rules that turn VBBS database fields into DOS paths and file names, with no
 * file or directory touched. Tables of inputs go through AddTrailingBackslash, MakeDownloadPath
 * and IsSafeDatabaseName, and results are compared exactly, case included. MakeDownloadPath ends
 * by calling AddTrailingBackslash, so the 30-character cut in the first table shows up again in
 * the second.
 */
#include "areaxfer/dos_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace areaxfer {

namespace {

TEST(AddTrailingBackslash, EndsInOneBackslashWithin31Characters) {
  struct Case {
    std::string path;
    // Around the limit: 29 letters and a backslash make 30 characters and stay as they are; 30
    // letters gain a backslash as the 31st; 31 letters lose one first.
    std::string expected;
  } const cases[] = {
      {"D:\\VBBS\\FILES\\", "D:\\VBBS\\FILES\\"},
      {"D:\\VBBS\\FILES", "D:\\VBBS\\FILES\\"},
      {"D:\\VBBS\\FILES\\     ", "D:\\VBBS\\FILES\\"},
      {"", "\\"},
      {"     ", "\\"},
      {std::string(29, 'a') + "\\", std::string(29, 'a') + "\\"},
      {std::string(30, 'a'), std::string(30, 'a') + "\\"},
      {std::string(31, 'a'), std::string(30, 'a') + "\\"},
  };
  for (const auto& c : cases) {
    char path[40] = {};
    // The terminator is copied too; the buffer must hold 32 bytes, since a backslash may go to
    // index 30 and the NUL to 31.
    std::memcpy(path, c.path.c_str(), c.path.size() + 1);
    AddTrailingBackslash(path);
    EXPECT_EQ(std::string(path), c.expected) << '"' << c.path << '"';
  }
}

TEST(MakeDownloadPath, TakesTheDriveFromTheFieldOrTheMainDirectory) {
  struct Case {
    const char* name;
    std::string field;  // the 32-byte filePath field (shorter: NUL-filled)
    const char* mainDir;
    const char* drive;
    std::string path;
  } const cases[] = {
      {"blank-padded", "D:\\VBBS\\FILES\\" + std::string(18, ' '), "C:\\VBBS",
       "D:", "D:\\VBBS\\FILES\\"},
      {"no final backslash", "D:\\VBBS\\FILES" + std::string(19, ' '), "C:\\VBBS",
       "D:", "D:\\VBBS\\FILES\\"},
      {"no drive: the main directory's", "\\VBBS\\FILES\\" + std::string(20, ' '), "C:\\VBBS",
       "C:", "C:\\VBBS\\FILES\\"},
      {"no drive anywhere", "\\VBBS\\FILES\\" + std::string(20, ' '), "\\VBBS", "",
       "\\VBBS\\FILES\\"},
      {"ended by a NUL: no leading blanks", "D:\\FILES", "C:\\VBBS", "D:", "D:\\FILES\\"},
      {"ended by a NUL, no drive", "\\FILES", "E:\\VBBS", "E:", "E:\\FILES\\"},
      {"a directory with an extension keeps it", "D:\\VBBS\\FILES.OLD", "C:\\VBBS",
       "D:", "D:\\VBBS\\FILES.OLD\\"},
      {"lower-case drive as written", "d:\\files\\", "C:\\VBBS", "d:", "d:\\files\\"},
      {"32 characters are cut to 30 and a backslash", "D:\\" + std::string(29, 'x'), "C:\\VBBS",
       "D:", "D:\\" + std::string(27, 'x') + "\\"},
  };
  for (const auto& c : cases) {
    char field[32] = {};
    // Entries of 32 characters fill the field and leave no NUL in it, so the function has to stop
    // at the field's size.
    std::memcpy(field, c.field.data(), c.field.size() < 32 ? c.field.size() : 32);
    char drive[3];
    char path[kDownloadPathSize];
    EXPECT_EQ(std::string(MakeDownloadPath(field, c.mainDir, drive, path)), c.path) << c.name;
    EXPECT_STREQ(drive, c.drive) << c.name;
  }
}

TEST(IsSafeDatabaseName, TakesPlainDosFileNamesOnly) {
  // The literal after \x8E is split because B and E are hex digits and would join the escape. "NEW
  // A" passes as only "NEW" is judged; "CONFIG" and "COM5" pass because a device name must match
  // whole and the list ends at COM4.
  for (const char* name : {"FILES", "FILES1", "A.B", "GAMES-2",
                           "\x8E"
                           "BER",
                           "NEW A", "ABCD.EXT", "$_!#%&'(", "A(1)~{}", "CONFIG", "COM5", "utils"}) {
    EXPECT_TRUE(IsSafeDatabaseName(name)) << name;
  }
  // " LEAD" fails because nothing stands before its first blank. "CLOCK$" has only permitted
  // characters, so the device list alone refuses it.
  for (const char* name : {// names that leave the directory or steer the terminal
                           "..", "..\\X", "A\\B", "A/B", "C:X", "\x1B[2J", "A\x7F", " LEAD", "",
                           // not a DOS file name: wildcards, a bare dot, two dots, an
                           // extension of four, characters DOS refuses in names
                           ".", "*", "?", "A*", "A.B.C", "A.", ".EXT", "AB.CDEF", "A+B", "A;B",
                           "A=B", "A[1]", "A|B", "A\"B", "A<B>", "A,B",
                           // DOS devices, also with an extension
                           "CON", "nul", "PRN.TXT", "Com1", "LPT3", "AUX", "CLOCK$"}) {
    EXPECT_FALSE(IsSafeDatabaseName(name)) << name;
  }
}

}  // namespace

}  // namespace areaxfer
