#include "userxfer/userxfer_fixture.h"

#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "platform/console.h"
#include "testing/vbbs_fixture.h"

namespace userxfer {

using namespace std::string_literals;

namespace userxferfixture {

std::string CaptureScreen(const std::function<void()>& f) {
  platform::ConsoleFlush();
  ::testing::internal::CaptureStdout();
  f();
  platform::ConsoleFlush();
  return ::testing::internal::GetCapturedStdout();
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

VBBSUserRecord SampleVBBSUser() {
  return vbbsfixture::MakeUser({
      .alias = "Sysop",
      .realName = "John Smith",
      .street = "12 Main St",
      .city = "springfield",  // NUL bytes after the text
      .state = "IL",
      .zipCode = "62701",
      .voicePhone = "555-9876",
      .dataPhone = "555-123-4567",
      .password = "secret",
      .screenLines = 24,
      .userDate = {7, 4, 60},
      .securityLevel = 100,
      .lastCallDate = "950615",
      .callCount = 300,
      .uploadCount = 7,
      .uploadKBytes = 1,
      .downloadCount = 513,
      .downloadKBytes = 5,
      .messagesLeft1 = 5,
      .messagesLeft2 = 7,
      .messagesRead = 1000,
      .extras = {{3, "12/31/95"}},
  });
}

std::string SampleUsersRecord(int userNumber, const std::string& expirationDate,
                              int expiredSecurityLevel) {
  return "JOHN SMITH"s + Spaces(15) +           // name, padded with spaces
         "SPRINGFIELD, IL"s + Spaces(9) +       // city with the state joined
         "SECRET"s + Spaces(2) + Spaces(4) +    // password: 8 characters, 4 spaces
         "555-123-4567"s + " " +                // businessPhone from dataPhone
         "555-9876"s + Spaces(4) + " " +        // homePhone from voicePhone
         "950615"s +                            // lastDateOn
         "00:00"s +                             // lastTimeOn
         "N"s +                                 // expertMode
         " "s +                                 // protocol
         "\x00"s +                              // packedFlags
         "940101"s +                            // lastDirScanDate
         "\x64"s +                              // securityLevel 100
         "\x2C\x01"s +                          // timesOn 300
         "\x18"s +                              // pageLength 24
         "\x07\x00"s +                          // uploads 7
         "\x01\x02"s +                          // downloads 513
         Zeros(7) + "\x80"s +                   // dailyDownloadBytes: MBF zero
         Spaces(30) +                           // userComment
         "Converted from VBBS"s + Spaces(11) +  // sysopComment
         "\x00\x00"s +                          // elapsedTimeOn
         expirationDate +                       // expirationDate
         std::string(1, static_cast<char>(expiredSecurityLevel)) +  // expiredSecurityLevel
         "\x00"s +                                                  // lastConference
         Zeros(15) +               // registered, expired, selected flags
         Zeros(6) + "\x20\x8D"s +  // totalDownloadBytes 5 KB = 5120
         Zeros(7) + "\x8B"s +      // totalUploadBytes 1 KB = 1024
         "N"s +                    // deleteFlag
         Zeros(160) +              // lastMessageRead
         std::string(1, static_cast<char>(userNumber)) + Zeros(3) +  // infRecordNumber
         "\x00"s +                                                   // flags
         Zeros(8) +                                                  // reserved
         "\x00\x00"s;                                                // lastConference16
}

std::string SampleInfRecord(std::size_t confAreaSize) {
  return "JOHN SMITH"s + Spaces(15) +       // name: the USERS record's 25 bytes
         "\xE8\x03\x00\x00"s +              // messagesRead 1000
         "\x0C\x00\x00\x00"s +              // messagesLeft 5 + 7
         Zeros(confAreaSize) +              // conference area
         "SYSOP"s + Spaces(20) +            // alias, upper case
         "12 Main St"s + Spaces(30 + 10) +  // first street line: 40 + 10 spaces
         Spaces(50) +                       // second street line
         "springfield"s + Spaces(14) +      // city as stored, without the state
         "IL"s + Spaces(1 + 7) +            // state: 3 bytes + 7 spaces
         "62701"s + Spaces(5) +             // zip code
         Spaces(15) +                       // country
         "07-04-0060"s + Spaces(15);        // verification text
}

}  // namespace userxferfixture

}  // namespace userxfer
