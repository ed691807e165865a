/*
 * Checks the USERS.INF writer byte for byte against strings put together by hand. A typical test
 * creates the file in a temporary folder, has WriteInfHeader put down the 118 bytes of headers,
 * then passes users to WriteInfUser. Small records wait in the block of inf_, so the file shows
 * them only after FlushInfFile; Contents flushes before it reads. The failure tests make a write
 * fail or fall short, then check that the file ends at a whole record and takes no more.
 */
#include "userxfer/users_inf.h"

#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/report.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

using namespace std::string_literals;

namespace {

using userxferfixture::CaptureScreen;

using platform::testing::ReadHostFile;

using userxferfixture::SampleInfRecord;
using userxferfixture::SampleVBBSUser;
using userxferfixture::Spaces;
using userxferfixture::Zeros;

// The expected sizes follow 10 bytes plus, for conferences above 39, 4 bytes each and 5 bytes for
// each started group of eight. Highest conference 48 has 9 of them in two groups: 10 + 36 + 10 =
// 56. For 100 it is 61 in eight groups: 10 + 244 + 40 = 294.
TEST(InfConfAreaSizeTest, SizeOfTheConferenceArea) {
  struct Case {
    long highest;
    long extended;
    long size;
  };
  const Case cases[] = {{0, 0, 10},  {39, 0, 10},    {40, 1, 19},           {47, 8, 47},
                        {48, 9, 56}, {100, 61, 294}, {14206, 14167, 65533}, {14207, 14168, 65537}};
  for (const Case& c : cases) {
    EXPECT_EQ(InfExtendedConferences(c.highest), c.extended) << c.highest;
    EXPECT_EQ(InfConfAreaSize(c.highest), c.size) << c.highest;
  }
  // The limit has to be exact: 14206 gives 65533 bytes, and one conference more gives 65537, past
  // what 16 bits can count.
  EXPECT_LE(InfConfAreaSize(kHighestInfConference), 65535);
  EXPECT_GT(InfConfAreaSize(kHighestInfConference + 1), 65535);
}

// Owns the temporary folder, the file handle and the writer's state. A test that closes file_
// itself sets it back to -1, so that TearDown does not close the handle a second time.
class InfFileTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ClearFaults(); }
  // Faults go first, so that a leftover one cannot hit the last flush; the file is closed after
  // that flush, which still writes through its handle.
  void TearDown() override {
    platform::ClearFaults();
    FlushInfFile(inf_);
    CloseReport(report_);
    if (file_ > 0) platform::FileClose(file_);
  }
  // Creates USERS.INF in the temporary folder and returns its handle.
  int Create() {
    file_ = platform::FileCreate(InfPath().c_str());
    return file_;
  }
  std::string InfPath() const { return dir_ / "USERS.INF"; }
  // The file and the report with what waits in their blocks written.
  std::string Contents() const {
    FlushInfFile(inf_);
    return ReadHostFile(InfPath());
  }
  // Flushing changes the report's block, which is why report_ and inf_ are mutable: these const
  // readers can then be used inside any expectation.
  std::string ReportText() const {
    FlushReport(report_);
    return ReadHostFile(dir_ / "USERXFER.RPT");
  }
  void OpenTestReport() { ASSERT_TRUE(OpenReport(report_, (dir_ / "USERXFER.RPT").c_str())); }

  platform::testing::TempDir dir_;
  int file_ = -1;
  mutable InfFile inf_;
  mutable Report report_;
};

// The header and the three application headers, from the conference area
// size and the data offsets of one highest conference.
std::string Headers(std::string extended, std::string areaSize, std::string recordSize,
                    std::string aliasAt, std::string addressAt, std::string verifyAt) {
  // The s suffix keeps the zero bytes; a plain literal would end at its first one. Numbers are
  // written low byte first. The fixed part takes 16 bytes and each application header 34, so the
  // whole is 16 + 3 * 34 = 118.
  return "\x91\x00"s +                              // version 145
         extended +                                 // extendedConferences
         "\x21\x00"s +                              // staticSize 33
         areaSize +                                 // confAreaSize
         "\x03\x00"s +                              // appCount 3
         recordSize +                               // recordSize
         "PCBALIAS"s + Zeros(7) +                   // appName
         "\x0A\x00"s + "\x19\x00"s + "\x00\x00"s +  // version 10, data 25, conf 0
         Zeros(9) +                                 // appKeyword
         aliasAt +                                  // appOffset
         "PCBADDRESS"s + Zeros(5) +                 //
         "\x0A\x00"s + "\xA0\x00"s + "\x00\x00"s +  // version 10, data 160, conf 0
         Zeros(9) +                                 //
         addressAt +                                //
         "PCBVERIFY"s + Zeros(6) +                  //
         "\x0A\x00"s + "\x19\x00"s + "\x00\x00"s +  // version 10, data 25, conf 0
         Zeros(9) +                                 //
         verifyAt;
}

TEST_F(InfFileTest, HeadersForTheHighestConference) {
  struct Case {
    long highest;
    std::string bytes;
  };
  // Each offset is the sum of what lies before it in a record. For conference 100 the alias starts
  // at 33 + 294 = 327, the address 25 bytes later at 352, the verification text 160 later at 512,
  // and the record ends 25 after that at 537. Conferences 0 and 39 share one layout, as neither
  // has an extended conference.
  const Case cases[] = {
      {0, Headers("\x00\x00"s, "\x0A\x00\x00\x00"s, "\xFD\x00\x00\x00"s, "\x2B\x00\x00\x00"s,
                  "\x44\x00\x00\x00"s, "\xE4\x00\x00\x00"s)},  // 10, 253; 43, 68, 228
      {39, Headers("\x00\x00"s, "\x0A\x00\x00\x00"s, "\xFD\x00\x00\x00"s, "\x2B\x00\x00\x00"s,
                   "\x44\x00\x00\x00"s, "\xE4\x00\x00\x00"s)},
      {40, Headers("\x01\x00"s, "\x13\x00\x00\x00"s, "\x06\x01\x00\x00"s, "\x34\x00\x00\x00"s,
                   "\x4D\x00\x00\x00"s, "\xED\x00\x00\x00"s)},  // 19, 262; 52, 77, 237
      {100, Headers("\x3D\x00"s, "\x26\x01\x00\x00"s, "\x19\x02\x00\x00"s, "\x47\x01\x00\x00"s,
                    "\x60\x01\x00\x00"s, "\x00\x02\x00\x00"s)},  // 61: 294, 537; 327, 352, 512
  };
  for (const Case& c : cases) {
    ASSERT_GT(Create(), 0);
    EXPECT_EQ(WriteInfHeader(inf_, report_, file_, c.highest), 0);
    // Closed before Contents looks at the file: the headers must already be written when
    // WriteInfHeader returns, not be waiting in the block.
    platform::FileClose(file_);
    file_ = -1;
    ASSERT_EQ(c.bytes.size(), 118u);
    EXPECT_EQ(Contents(), c.bytes) << c.highest;
  }
}

// Only the name is set, because the INF record takes its name from the converted USERS record and
// the other expected values from the VBBS user.
PcbUserRecord SamplePcbRecord() {
  PcbUserRecord pcb{};
  vbbsfixture::SetText(pcb.name, "JOHN SMITH", ' ');
  return pcb;
}

TEST_F(InfFileTest, UserRecordAfterTheHeaders) {
  ASSERT_GT(Create(), 0);
  ASSERT_EQ(WriteInfHeader(inf_, report_, file_, 0), 0);
  WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord());
  ASSERT_EQ(SampleInfRecord(10).size(), 253u);
  EXPECT_EQ(Contents().substr(118), SampleInfRecord(10));
}

TEST_F(InfFileTest, RecordsFollowEachOtherAtTheRecordSize) {
  ASSERT_GT(Create(), 0);
  ASSERT_EQ(WriteInfHeader(inf_, report_, file_, 100), 0);
  for (int i = 0; i < 3; ++i) WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord());
  std::string bytes = Contents();
  // Only the last record is compared, since an error in the length of an earlier one would shift
  // it.
  ASSERT_EQ(bytes.size(), 118u + 3 * 537);
  // User 3 starts at 118 + 2 * 537.
  EXPECT_EQ(bytes.substr(1192), SampleInfRecord(294));
}

TEST_F(InfFileTest, TextsAreCutAndCountersAddUp) {
  VBBSUserRecord user{};
  vbbsfixture::SetText(user.alias, "a very long alias of forty characters!!!");
  vbbsfixture::SetText(user.street, std::string(45, 's'));
  vbbsfixture::SetText(user.city, std::string(32, 'c'));
  // Copies three letters without a closing NUL, so the state has to be read by its length.
  std::memcpy(user.state, "ABC", 3);
  vbbsfixture::SetText(user.zipCode, "1234567890");
  user.userDate[0] = 123;
  user.userDate[1] = 4;
  user.userDate[2] = 1999;
  user.messagesLeft1 = 0x7FFFFFFF;
  user.messagesLeft2 = 1;
  ASSERT_GT(Create(), 0);
  ASSERT_EQ(WriteInfHeader(inf_, report_, file_, 0), 0);
  WriteInfUser(inf_, user, SamplePcbRecord());
  std::string record = Contents().substr(118);
  // Offset 29 is behind the 25-byte name and the 4 bytes of messagesRead. 0x7FFFFFFF + 1 gives
  // 0x80000000, stored low byte first.
  EXPECT_EQ(record.substr(29, 4), "\x00\x00\x00\x80"s);  // the 32-bit sum wraps
  // The application data starts at 33 + 10 = 43. Within it the alias takes 0 to 24, the address 25
  // to 184 and the verification text the 25 bytes from 185.
  std::string apps = record.substr(43);
  EXPECT_EQ(apps.substr(0, 25), "A VERY LONG ALIAS OF FORT");
  EXPECT_EQ(apps.substr(25, 50), std::string(40, 's') + Spaces(10));
  EXPECT_EQ(apps.substr(125, 25), std::string(25, 'c'));
  EXPECT_EQ(apps.substr(150, 10), "ABC" + Spaces(7));
  EXPECT_EQ(apps.substr(160, 10), "1234567890");
  EXPECT_EQ(apps.substr(185, 25), "123-04-199" + Spaces(15));  // cut at 10
}

TEST_F(InfFileTest, NoFileWritesNothing) {
  OpenTestReport();
  // Handle 0 means that there is no INF file, as in a run that could not create it; users are then
  // passed over without a message.
  inf_.records.handle = 0;
  WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord());
  EXPECT_EQ(ReportText(), "");
}

TEST_F(InfFileTest, FailedHeaderWriteWarnsOnScreenAndInReport) {
  const char kWarning[] = "\n *** Warning,  Unable to write INF file header ***\n";
  for (int failing : {1, 2, 4}) {  // the header, the first and the last application header
    OpenTestReport();
    ASSERT_GT(Create(), 0);
    platform::InjectFault(platform::FaultKind::kWrite, failing, 29);
    int result = 0;
    EXPECT_EQ(CaptureScreen([&] { result = WriteInfHeader(inf_, report_, file_, 0); }), kWarning)
        << failing;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReportText(), kWarning);
    // For failing 2 and 4 earlier pieces had already reached the file, so an empty file shows that
    // they were taken back.
    EXPECT_EQ(ReadHostFile(InfPath()), "") << "no piece of a header stays";
    // True although nothing is stored: the failure was told once, and a file that was given up
    // does not report it again for every user.
    EXPECT_TRUE(WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord()));
    EXPECT_TRUE(FlushInfFile(inf_));
    EXPECT_EQ(ReadHostFile(InfPath()), "") << "no records without a header";
    platform::FileClose(file_);
    file_ = -1;
  }
}

TEST_F(InfFileTest, FailedRecordWriteLeavesWholeRecordsAndTakesNoMore) {
  // Three records of 33 + 10 + 210 bytes wait behind the 118 bytes of
  // headers; the disk fills up after `room` of their bytes (-1: the write
  // fails outright).
  struct Case {
    const char* what;
    long room;
    std::size_t records;  // whole records left in the file
  };
  // The whole records left are room / 253, rounded down. With 2 * 253 + 100 = 606 bytes the third
  // record breaks off 100 bytes in, beyond its first 43, and two remain.
  const Case cases[] = {
      {"write fails", -1, 0},
      {"full inside the first fixed part", 20, 0},
      {"full after the first conference area", 43, 0},
      {"full inside the second conference area", 253 + 40, 1},
      {"full inside the third application data", 2 * 253 + 100, 2},
      {"room for all", 3 * 253, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(Create(), 0);
    ASSERT_EQ(WriteInfHeader(inf_, report_, file_, 0), 0);
    OpenTestReport();
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord()));
    bool flushed = true;
    std::string screen;
    if (c.room < 0) {
      platform::InjectFault(platform::FaultKind::kWrite, 1, 29);
      screen = CaptureScreen([&] { flushed = FlushInfFile(inf_); });
      platform::ClearFaults();
    } else {
      // A file size limit makes the write short, as on a full disk.
      struct rlimit saved;
      getrlimit(RLIMIT_FSIZE, &saved);
      struct rlimit limited = saved;
      limited.rlim_cur = static_cast<rlim_t>(kInfHeadersSize + c.room);
      // Writing at the limit raises SIGXFSZ, which by default ends the process, so it is ignored
      // before the limit drops and restored after the limit is back. Only the soft limit is
      // lowered, since a process may raise that again up to the hard one.
      void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
      setrlimit(RLIMIT_FSIZE, &limited);
      screen = CaptureScreen([&] { flushed = FlushInfFile(inf_); });
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, savedHandler);
    }
    EXPECT_EQ(flushed, c.records == 3);
    EXPECT_EQ(screen, "");  // the caller tells
    EXPECT_EQ(ReportText(), "");
    // Read directly rather than through Contents, which would flush once more and blur what the
    // failed flush left.
    std::string bytes = ReadHostFile(InfPath());
    ASSERT_EQ(bytes.size(), kInfHeadersSize + c.records * 253);
    for (std::size_t r = 0; r < c.records; ++r) {
      EXPECT_EQ(bytes.substr(kInfHeadersSize + r * 253, 253), SampleInfRecord(10)) << r;
    }
    // After a failure no record may follow the gap.
    EXPECT_TRUE(WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord()));
    EXPECT_TRUE(FlushInfFile(inf_));
    // Where all three records fitted, the extra one becomes the fourth: 118 + 4 * 253 = 1130
    // bytes. In the other cases the size must not change.
    EXPECT_EQ(ReadHostFile(InfPath()).size(),
              kInfHeadersSize + (c.records == 3 ? 4 : c.records) * 253);
    CloseReport(report_);
    platform::FileClose(file_);
    file_ = -1;
  }
}

TEST_F(InfFileTest, RecordLargerThanABlockIsWrittenWholeOrNotAtAll) {
  // Conference 14206: records of 65,776 bytes, each written by itself.
  const std::size_t size = 33 + 65533 + 210;
  ASSERT_GT(Create(), 0);
  ASSERT_EQ(WriteInfHeader(inf_, report_, file_, 14206), 0);
  EXPECT_TRUE(WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord()));
  // No flush comes before this read: a record too large for the 64 KB block goes to the file at
  // once, so WriteInfUser itself returns the failure below.
  EXPECT_EQ(ReadHostFile(InfPath()).size(), kInfHeadersSize + size);
  platform::InjectFault(platform::FaultKind::kWrite, 1, 29);
  EXPECT_FALSE(WriteInfUser(inf_, SampleVBBSUser(), SamplePcbRecord()));
  platform::ClearFaults();
  EXPECT_EQ(ReadHostFile(InfPath()).size(), kInfHeadersSize + size);
  EXPECT_EQ(ReadHostFile(InfPath()).substr(kInfHeadersSize), SampleInfRecord(65533));
}

}  // namespace

}  // namespace userxfer
